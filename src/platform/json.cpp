#include "json.h"

#include <QStringDecoder>

#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace Json {

namespace dom = simdjson::dom;

// A Handle is a simdjson element (or array iterator) as plain bytes, so json.h needs no
// simdjson header; both are a reference into the document's tape.
static_assert(sizeof(dom::element) == sizeof(Handle) && std::is_trivially_copyable_v<dom::element>);
static_assert(sizeof(dom::array::iterator) == sizeof(Handle) && std::is_trivially_copyable_v<dom::array::iterator>);

namespace {

dom::element elementOf(Handle handle)
{
    return std::bit_cast<dom::element>(handle);
}

Handle handleOf(dom::element element)
{
    return std::bit_cast<Handle>(element);
}

dom::element_type typeOf(Handle handle)
{
    return elementOf(handle).type();
}

bool isNullOrMissing(Handle handle)
{
    return !handle.isPresent() || typeOf(handle) == dom::element_type::NULL_VALUE;
}

const char *typeName(Handle handle)
{
    if (!handle.isPresent())
        return "nothing";
    switch (typeOf(handle)) {
    case dom::element_type::NULL_VALUE:
        return "null";
    case dom::element_type::BOOL:
        return "a Boolean";
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        return "a number";
    case dom::element_type::STRING:
        return "a string";
    case dom::element_type::ARRAY:
        return "an array";
    case dom::element_type::OBJECT:
        return "an object";
    }
    return "unknown";
}

QString mismatch(const char *expected, Handle found)
{
    return u"expected "_s + QLatin1StringView(expected) + u", found "_s + QLatin1StringView(typeName(found));
}

// The value when it has the type, else absent; these never report.

std::optional<QString> stringOf(Handle handle)
{
    if (!handle.isPresent())
        return std::nullopt;
    std::string_view text;
    if (elementOf(handle).get_string().get(text))
        return std::nullopt;
    // QString::fromUtf8 drops a leading U+FEFF as a byte-order mark; in a value it is text.
    if (text.starts_with("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QByteArrayView> utf8Of(Handle handle)
{
    std::string_view text;
    if (!handle.isPresent() || elementOf(handle).get_string().get(text))
        return std::nullopt;
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

/** A number as a double, whichever form the parser stored it in. */
std::optional<double> numberOf(Handle handle)
{
    if (!handle.isPresent())
        return std::nullopt;
    const dom::element element = elementOf(handle);
    switch (element.type()) {
    case dom::element_type::INT64:
        return static_cast<double>(element.get_int64().value_unsafe());
    case dom::element_type::UINT64:
        return static_cast<double>(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
        return element.get_double().value_unsafe();
    default:
        return std::nullopt;
    }
}

std::optional<qint64> integerOf(Handle handle)
{
    if (!handle.isPresent())
        return std::nullopt;
    const dom::element element = elementOf(handle);
    switch (element.type()) {
    case dom::element_type::INT64:
        return element.get_int64().value_unsafe();
    case dom::element_type::DOUBLE: {
        // "1.0" and "1e2" are integers too. Both bounds are out: the double -2^63 is also what
        // an integer literal a little below -2^63 reads as, just as 2^63 is one above 2^63 - 1.
        const double number = element.get_double().value_unsafe();
        if (std::trunc(number) == number && number > -9223372036854775808.0 && number < 9223372036854775808.0)
            return static_cast<qint64>(number);
        return std::nullopt;
    }
    default:
        // Above 2^63 - 1 (stored unsigned) an integer is out of range.
        return std::nullopt;
    }
}

std::optional<bool> boolOf(Handle handle)
{
    bool value = false;
    if (!handle.isPresent() || elementOf(handle).get_bool().get(value))
        return std::nullopt;
    return value;
}

} // namespace

qsizetype Failure::addNode(qsizetype parent, Step step)
{
    m_nodes.push_back(Node{parent, step});
    return static_cast<qsizetype>(m_nodes.size()) - 1;
}

QString Failure::path(qsizetype parent, const Step &step) const
{
    std::vector<const Step *> steps;
    if (step.key || step.index >= 0)
        steps.push_back(&step);
    for (qsizetype node = parent; node >= 0; node = m_nodes[static_cast<size_t>(node)].parent) {
        const Step &nodeStep = m_nodes[static_cast<size_t>(node)].step;
        if (nodeStep.key || nodeStep.index >= 0)
            steps.push_back(&nodeStep);
    }
    QString path;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const Step &each = **it;
        if (each.key) {
            if (!path.isEmpty())
                path.append(u'.');
            path.append(QLatin1StringView(each.key, each.keySize));
        } else {
            path.append(u'[').append(QString::number(each.index)).append(u']');
        }
    }
    return path;
}

bool Value::isNull() const
{
    return isNullOrMissing(m_handle);
}

bool Value::isString() const
{
    return m_handle.isPresent() && typeOf(m_handle) == dom::element_type::STRING;
}

bool Value::isNumber() const
{
    return numberOf(m_handle).has_value();
}

bool Value::isObject() const
{
    return m_handle.isPresent() && typeOf(m_handle) == dom::element_type::OBJECT;
}

void Value::fail(const QString &reason) const
{
    if (!m_failure->failed())
        m_failure->set(path(), reason);
}

QString Value::toString() const
{
    if (std::optional<QString> text = stringOf(m_handle))
        return *std::move(text);
    fail(mismatch("a string", m_handle));
    return {};
}

QByteArrayView Value::toUtf8() const
{
    if (const std::optional<QByteArrayView> text = utf8Of(m_handle))
        return *text;
    fail(mismatch("a string", m_handle));
    return {};
}

qint64 Value::toInteger() const
{
    if (const std::optional<qint64> integer = integerOf(m_handle))
        return *integer;
    if (const std::optional<double> number = numberOf(m_handle))
        fail(u"expected an integer, found "_s + QString::number(*number, 'g', 17));
    else
        fail(mismatch("an integer", m_handle));
    return 0;
}

double Value::toNumber() const
{
    if (const std::optional<double> number = numberOf(m_handle))
        return *number;
    fail(mismatch("a number", m_handle));
    return 0;
}

bool Value::toBool() const
{
    if (const std::optional<bool> value = boolOf(m_handle))
        return *value;
    fail(mismatch("a Boolean", m_handle));
    return false;
}

Object Value::toObject() const
{
    if (!isObject()) {
        fail(mismatch("an object", m_handle));
        return Object(Handle(), m_parent, m_failure);
    }
    return Object(m_handle, m_failure->addNode(m_parent, m_step), m_failure);
}

std::optional<QString> Value::asString() const
{
    return stringOf(m_handle);
}

std::optional<qint64> Value::asInteger() const
{
    return integerOf(m_handle);
}

std::optional<double> Value::asNumber() const
{
    return numberOf(m_handle);
}

std::optional<bool> Value::asBoolean() const
{
    return boolOf(m_handle);
}

ArrayCursor Value::elements() const
{
    dom::array array;
    if (!m_handle.isPresent() || elementOf(m_handle).get_array().get(array)) {
        fail(mismatch("an array", m_handle));
        return ArrayCursor(Handle(), Handle(), 0, -1, m_failure);
    }
    // The tape saturates the count of very long arrays; it is only a reservation.
    return ArrayCursor(std::bit_cast<Handle>(array.begin()), std::bit_cast<Handle>(array.end()),
                       static_cast<qsizetype>(array.size()), m_failure->addNode(m_parent, m_step), m_failure);
}

std::optional<Value> ArrayCursor::next()
{
    if (!m_next.isPresent() || m_next.index == m_end.index)
        return std::nullopt;
    auto iterator = std::bit_cast<dom::array::iterator>(m_next);
    const Value element(handleOf(*iterator), m_node, Step{nullptr, 0, m_index++}, m_failure);
    m_next = std::bit_cast<Handle>(++iterator);
    return element;
}

Value Object::find(QLatin1StringView key) const
{
    dom::object object;
    if (m_handle.isPresent() && !elementOf(m_handle).get_object().get(object)) {
        const std::string_view wanted(key.data(), static_cast<size_t>(key.size()));
        // Of equal keys the first counts, as in simdjson's own lookup.
        for (const dom::key_value_pair field : object) {
            // The step keeps the document's copy of the key: it lives as long as the value.
            if (field.key == wanted)
                return Value(handleOf(field.value), m_node, Step{field.key.data(), key.size(), -1}, m_failure);
        }
    }
    return Value(Handle(), m_node, Step{key.data(), key.size(), -1}, m_failure);
}

Value Object::required(const Value &value) const
{
    if (!value.m_handle.isPresent())
        value.fail(u"required key is missing"_s);
    else if (value.isNull())
        value.fail(u"required value is null"_s);
    return value;
}

bool Object::has(QLatin1StringView key) const
{
    return !find(key).isNull();
}

Value Object::required(QLatin1StringView key) const
{
    return required(find(key));
}

std::optional<Value> Object::optional(QLatin1StringView key) const
{
    Value value = find(key);
    if (value.isNull())
        return std::nullopt;
    return value;
}

// The readers spell out a key path only when they fail: most values are leaves.

QString Object::string(QLatin1StringView key) const
{
    return required(key).toString();
}

qint64 Object::integer(QLatin1StringView key) const
{
    return required(key).toInteger();
}

double Object::number(QLatin1StringView key) const
{
    return required(key).toNumber();
}

bool Object::boolean(QLatin1StringView key) const
{
    return required(key).toBool();
}

Object Object::object(QLatin1StringView key) const
{
    return required(key).toObject();
}

std::optional<QString> Object::optString(QLatin1StringView key) const
{
    if (const std::optional<Value> value = optional(key))
        return value->toString();
    return std::nullopt;
}

std::optional<QByteArrayView> Object::optUtf8(QLatin1StringView key) const
{
    if (const std::optional<Value> value = optional(key))
        return value->toUtf8();
    return std::nullopt;
}

std::optional<qint64> Object::optInteger(QLatin1StringView key) const
{
    if (const std::optional<Value> value = optional(key))
        return value->toInteger();
    return std::nullopt;
}

std::optional<double> Object::optNumber(QLatin1StringView key) const
{
    if (const std::optional<Value> value = optional(key))
        return value->toNumber();
    return std::nullopt;
}

std::optional<bool> Object::optBoolean(QLatin1StringView key) const
{
    if (const std::optional<Value> value = optional(key))
        return value->toBool();
    return std::nullopt;
}

std::optional<Object> Object::optObject(QLatin1StringView key) const
{
    if (const std::optional<Value> value = optional(key))
        return value->toObject();
    return std::nullopt;
}

void Object::fail(QLatin1StringView key, const QString &reason) const
{
    if (!m_failure->failed())
        m_failure->set(m_failure->path(m_node, Step{key.data(), key.size(), -1}), reason);
}

// Parsing.

namespace {

/** The UTF-16 code unit of the four hexadecimal digits at `at`, or -1. */
int hexUnit(const char *text, qsizetype at, qsizetype size)
{
    if (at + 4 > size)
        return -1;
    int unit = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = (c >= '0' && c <= '9') ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

/** Whether an integer literal (optional "-", then digits) lies beyond 64 bits either way. */
bool isBeyond64Bits(std::string_view literal)
{
    const bool negative = literal.starts_with('-');
    const std::string_view digits = negative ? literal.substr(1) : literal;
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

/**
 * The body with what lenient JSON writers send but the strict parser refuses rewritten in
 * the standard form of the same meaning, or absent when there is nothing of that kind: a
 * leading byte-order mark (dropped), a lone surrogate escape (U+FFFD), a raw control
 * character in a string (escaped) and an integer beyond 64 bits (the same number written
 * with a fraction part, which the parser reads as a double).
 */
std::optional<QByteArray> standardForm(const QByteArray &body)
{
    const char *text = body.constData();
    const qsizetype size = body.size();
    QByteArray out;
    out.reserve(size + 16);
    bool changed = false;
    qsizetype i = 0;
    if (body.startsWith("\xEF\xBB\xBF")) {
        i = 3;
        changed = true;
    }
    bool inString = false;
    while (i < size) {
        const char c = text[i];
        if (inString && c == '\\') {
            const int unit = i + 1 < size && text[i + 1] == 'u' ? hexUnit(text, i + 2, size) : -1;
            const bool pairs = isHighSurrogate(unit) && i + 7 < size && text[i + 6] == '\\' && text[i + 7] == 'u'
                && isLowSurrogate(hexUnit(text, i + 8, size));
            if (pairs) {
                out.append(text + i, 12);
                i += 12;
            } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                out.append("\\ufffd");
                i += 6;
                changed = true;
            } else {
                // The escaped character goes along, so an escaped quote never ends the string.
                const qsizetype length = std::min<qsizetype>(2, size - i);
                out.append(text + i, length);
                i += length;
            }
        } else if (inString && static_cast<unsigned char>(c) < 0x20) {
            out.append("\\u00").append(QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0'));
            ++i;
            changed = true;
        } else if (!inString && (c == '-' || (c >= '0' && c <= '9'))) {
            qsizetype end = i + 1;
            while (end < size && isNumberCharacter(text[end]))
                ++end;
            const std::string_view literal(text + i, static_cast<size_t>(end - i));
            out.append(text + i, end - i);
            if (literal.find_first_of(".eE") == std::string_view::npos && isBeyond64Bits(literal)) {
                out.append(".0");
                changed = true;
            }
            i = end;
        } else {
            if (c == '"')
                inString = !inString;
            out.append(c);
            ++i;
        }
    }
    if (!changed)
        return std::nullopt;
    return out;
}

/**
 * The parser of this thread and the documents it parses into. simdjson's buffers grow to
 * the largest body seen and are kept, so a body costs no allocation once one as large has
 * been read. Each document in use is one decode's own: JSON decoded while another decode
 * walks its document (as text inside a string) goes into a second one.
 */
struct ThreadParser
{
    dom::parser parser;
    std::vector<std::unique_ptr<dom::document>> spare;

    ~ThreadParser();
};

/**
 * Buffers kept for bodies up to this size; one grown past it for a rare large body is given
 * back after that body, so the process does not stay at its largest for the rest of the run.
 */
constexpr size_t keptCapacity = 4 * 1024 * 1024;

// Trivially destroyed, so still readable after the thread's parser is gone.
thread_local bool t_parserGone = false;

ThreadParser::~ThreadParser()
{
    t_parserGone = true;
}

ThreadParser &threadParser()
{
    thread_local ThreadParser parser;
    return parser;
}

/** Hands freed memory back to the system; the allocator would keep much of it for reuse. */
void giveBackFreedMemory()
{
    malloc_trim(0);
}

} // namespace

struct Document::Parser
{
    std::unique_ptr<dom::document> document;
    dom::element root;

    Parser()
    {
        std::vector<std::unique_ptr<dom::document>> &spare = threadParser().spare;
        if (spare.empty()) {
            document = std::make_unique<dom::document>();
        } else {
            document = std::move(spare.back());
            spare.pop_back();
        }
    }

    ~Parser()
    {
        if (document->capacity() > keptCapacity) {
            document.reset();
            giveBackFreedMemory();
            return;
        }
        // Handed back to the thread it ends on; a document is not tied to a thread.
        if (!t_parserGone)
            threadParser().spare.push_back(std::move(document));
    }

    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;
};

Document::Document(std::unique_ptr<Parser> parser) : m_parser(std::move(parser)) { }
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

Value Document::root(Failure *failure) const
{
    return Value(handleOf(m_parser->root), -1, Step(), failure);
}

Result<Document> Document::parse(const char *data, qsizetype size, qsizetype room)
{
    auto parser = std::make_unique<Parser>();
    // Bytes with the padding that simdjson reads past the end are parsed where they are;
    // others are copied into the parser's own padded buffer, kept between bodies. The
    // values hold copies of their texts, so the bytes may go after parsing.
    const auto parse = [&parser](const char *bytes, qsizetype length, bool padded) {
        return threadParser()
            .parser.parse_into_document(*parser->document, bytes, static_cast<size_t>(length), !padded)
            .get(parser->root);
    };
    simdjson::error_code error = parse(data, size, room - size >= qsizetype(simdjson::SIMDJSON_PADDING));
    if (error) {
        const std::optional<QByteArray> standard = standardForm(QByteArray::fromRawData(data, size));
        if (standard && !parse(standard->constData(), standard->size(), false))
            error = simdjson::SUCCESS;
    }
    // The document holds everything it needs; the parser's own buffers are only for parsing.
    if (threadParser().parser.capacity() > keptCapacity) {
        threadParser().parser = dom::parser();
        giveBackFreedMemory();
    }
    if (error)
        return DecodingError{QString(), QString::fromUtf8(simdjson::error_message(error))};
    const dom::element_type type = parser->root.type();
    if (type != dom::element_type::OBJECT && type != dom::element_type::ARRAY)
        return DecodingError{QString(), u"the body is not a JSON object or array"_s};
    return Document(std::move(parser));
}

Result<Document> Document::parse(const QByteArray &body)
{
    return parse(body.constData(), body.size(), body.capacity());
}

size_t Document::readyCapacity()
{
    size_t capacity = threadParser().parser.capacity();
    for (const std::unique_ptr<dom::document> &document : threadParser().spare)
        capacity = std::max(capacity, document->capacity());
    return capacity;
}

Result<Document> Document::parse(QByteArrayView text)
{
    // An empty view may have no bytes at all; the parser wants an address even for none.
    return parse(text.isNull() ? "" : text.data(), text.size(), text.size());
}

} // namespace Json
