#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>

/**
 * The values decoded from the last body of each request, so that a body that comes again
 * unchanged is not decoded again. Bodies compare by size, then by a hash, then byte for
 * byte. A request that failed, or whose body did not decode, forgets its last body.
 */
template<typename T>
class ResponseMemo
{
public:
    /**
     * The values of `body`, the outcome of `request` (a key naming everything the decode
     * depends on): last time's when the same bytes came last time, else `decode(body)`.
     */
    template<typename Decode>
    [[nodiscard]] Result<T> decoded(const QString &request, const Result<QByteArray> &body, Decode &&decode)
    {
        if (!body) {
            m_entries.remove(request);
            return body.error();
        }
        const auto found = m_entries.constFind(request);
        if (found != m_entries.constEnd() && found->body.size() == body->size() && found->hash == hashOf(*body)
            && found->body == *body)
            return found->value;
        Result<T> value = decode(*body);
        if (value)
            m_entries.insert(request, Entry{*body, hashOf(*body), *value});
        else
            m_entries.remove(request);
        return value;
    }

private:
    static size_t hashOf(const QByteArray &body)
    {
        // Any seed but 0: with 0 Qt takes SipHash, with another AES-based hashing where
        // the processor has it, many times faster over a body of a megabyte.
        return qHash(body, size_t(0x51ed270b));
    }

    struct Entry
    {
        QByteArray body;
        size_t hash = 0;
        T value;
    };

    QHash<QString, Entry> m_entries;
};
