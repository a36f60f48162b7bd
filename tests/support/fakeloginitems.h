#pragma once

#include "services/loginitems.h"

#include <QUrl>

#include <optional>

/** A login-item service in memory whose changes can be made to fail. */
class FakeLoginItems final : public LoginItemService
{
public:
    /** When set, registerApp() fails with it and changes nothing. */
    std::optional<Failure> registerFailure;
    /** When set, unregisterApp() fails with it and changes nothing. */
    std::optional<Failure> unregisterFailure;
    /** When set, a registration succeeds but leaves the item awaiting the user's approval. */
    bool registrationNeedsApproval = false;
    Status current = Status::NotRegistered;
    int registerCalls = 0;
    int unregisterCalls = 0;

    std::optional<Failure> registerApp() override
    {
        ++registerCalls;
        if (registerFailure)
            return registerFailure;
        current = registrationNeedsApproval ? Status::RequiresApproval : Status::Enabled;
        return std::nullopt;
    }

    std::optional<Failure> unregisterApp() override
    {
        ++unregisterCalls;
        if (unregisterFailure)
            return unregisterFailure;
        current = Status::NotRegistered;
        return std::nullopt;
    }

    Status status() const override { return current; }
    QUrl settingsUrl() override { return QUrl(QStringLiteral("file:///login-items")); }
};
