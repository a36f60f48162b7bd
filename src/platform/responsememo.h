#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <utility>

/**
 * The values decoded from the last body of each request, so that a body that comes again
 * unchanged is not decoded again. Bodies compare byte for byte. A decode is handed out
 * shared and immutable: the same bytes again give the very same decode without a copy,
 * and a holder may keep it after the memo has moved on to another body. A request that
 * failed, or whose body did not decode, forgets its last body.
 */
template<typename T>
class ResponseMemo
{
public:
    using Shared = std::shared_ptr<const T>;

    /**
     * The values of `body`, the outcome of `request` (a key naming everything the decode
     * depends on): last time's when the same bytes came last time, else `decode(body)`.
     */
    template<typename Decode>
    [[nodiscard]] Result<Shared> decoded(const QString &request, const Result<QByteArray> &body, Decode &&decode)
    {
        if (!body) {
            m_entries.remove(request);
            return body.error();
        }
        // Sizes first, then the bytes; a hash as well would only read the body once more.
        const auto found = m_entries.constFind(request);
        if (found != m_entries.constEnd() && found->body == *body)
            return found->value;
        Result<T> value = decode(*body);
        if (!value) {
            m_entries.remove(request);
            return value.error();
        }
        Shared shared = std::make_shared<const T>(std::move(value).value());
        m_entries.insert(request, Entry{*body, shared});
        return shared;
    }

private:
    struct Entry
    {
        QByteArray body;
        Shared value;
    };

    QHash<QString, Entry> m_entries;
};
