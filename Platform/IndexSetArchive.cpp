/*
 * Turns sets of numbers into archived dictionaries and back. Encoding tidies whatever it is given,
 * while decoding repairs nothing and refuses the whole set at the first bad entry. readIndexes
 * holds the rules for the list and serves twice, as the check registered for the class and as the
 * last step of decoding, so the two cannot disagree. unarchiveIndexSet registers that check before
 * it unpacks data.
 */
#include "Platform/IndexSetArchive.h"
#include "Platform/ErrorText.h"

#include "Platform/Archive.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace platform::archive {

namespace {

const QString kIndexesKey = QStringLiteral("indexes");


// The indexes of a set object, or a reason to refuse it.
std::optional<std::vector<int>> readIndexes(const Dict& object, QString* error)
{
    const Value& list = dictGet(object, kIndexesKey);
    if (!list.isArray()) {
        setError(error, QStringLiteral("\"indexes\" is not an array"));
        return std::nullopt;
    }
    std::vector<int> out;
    out.reserve(list.toArray().size());
    for (const Value& v : list.toArray()) {
        // The range is tested on the 64-bit number, so the cast below cannot change it: 2147483648
        // is refused instead of wrapping to a negative index.
        if (!v.isInteger() || v.longLongValue() < 0 || v.longLongValue() > INT_MAX) {
            setError(error, QStringLiteral("an index is not an integer from 0 to %1").arg(INT_MAX));
            return std::nullopt;
        }
        const int index = static_cast<int>(v.longLongValue());
        // Equal neighbours fail too: 3, 5, 5 stops at the second 5. An empty list passes and gives
        // an empty set, which differs from nullopt.
        if (!out.empty() && index <= out.back()) {
            setError(error, QStringLiteral("the indexes are not ascending"));
            return std::nullopt;
        }
        out.push_back(index);
    }
    return out;
}

void registerIndexSetClass()
{
    // Later calls, also from several threads at once, do not register again.
    static std::once_flag once;
    std::call_once(once, [] {
        registerArchiveClass(kIndexSetClass, [](const Dict& object, QString* error) {
            return readIndexes(object, error).has_value();
        });
    });
}

} // namespace

Value encodeIndexSet(const std::vector<int>& indexes)
{
    std::vector<int> sorted;
    for (int i : indexes)
        if (i >= 0)
            sorted.push_back(i);
    std::sort(sorted.begin(), sorted.end());
    // std::unique drops only neighbouring repeats, hence the sort first: {5, -1, 2, 5} goes
    // through 5, 2, 5 and 2, 5, 5 to 2, 5.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    Array list;
    list.reserve(sorted.size());
    for (int i : sorted)
        list.emplace_back(i);
    Dict d;
    d.emplace(kClassKey, Value(kIndexSetClass));
    d.emplace(kIndexesKey, Value(std::move(list)));
    return Value(std::move(d));
}

std::optional<std::vector<int>> decodeIndexSet(const Value& value, QString* error)
{
    if (!value.isDict() || dictGet(value.toDict(), kClassKey).toString() != kIndexSetClass) {
        setError(error, QStringLiteral("not an index set"));
        return std::nullopt;
    }
    return readIndexes(value.toDict(), error);
}

QByteArray archivedDataWithIndexSet(const std::vector<int>& indexes)
{
    return archivedDataWithRootObject(encodeIndexSet(indexes));
}

std::optional<std::vector<int>> unarchiveIndexSet(const QByteArray& data, QString* error)
{
    registerIndexSetClass();
    const std::optional<Value> value = unarchiveObjectWithData(data, error);
    if (!value)
        return std::nullopt;
    return decodeIndexSet(*value, error);
}

} // namespace platform::archive
