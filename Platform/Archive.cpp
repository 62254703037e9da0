#include "Platform/Archive.h"

#include "Platform/PropertyList.h"

#include <QStringList>

#include <cmath>
#include <map>
#include <mutex>

namespace platform::archive {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

const QString kLineWidthKey = QStringLiteral("lineWidth");
const QString kFlatnessKey = QStringLiteral("flatness");
const QString kTypesKey = QStringLiteral("types");
const QString kPointsKey = QStringLiteral("points");

// A field that must hold a finite number (integer or real, not a boolean).
bool finiteNumber(const Value& v)
{
    return (v.isInteger() || v.isReal()) && std::isfinite(v.doubleValue());
}

int pointsOf(int64_t type)
{
    switch (type) {
    case BezierPath::MoveTo:
    case BezierPath::LineTo:
        return 1;
    case BezierPath::CurveTo:
        return 3;
    case BezierPath::ClosePath:
        return 0;
    default:
        return -1;
    }
}

bool validateBezierPath(const Dict& object, QString* error)
{
    const Value& lineWidth = dictGet(object, kLineWidthKey);
    const Value& flatness = dictGet(object, kFlatnessKey);
    const Value& types = dictGet(object, kTypesKey);
    const Value& points = dictGet(object, kPointsKey);
    if (!finiteNumber(lineWidth)) {
        setError(error, QStringLiteral("\"lineWidth\" is missing or not a finite number"));
        return false;
    }
    if (!finiteNumber(flatness)) {
        setError(error, QStringLiteral("\"flatness\" is missing or not a finite number"));
        return false;
    }
    if (!types.isArray() || !points.isArray()) {
        setError(error, QStringLiteral("\"types\" and \"points\" must be arrays"));
        return false;
    }
    size_t expected = 0;
    for (const Value& t : types.toArray()) {
        const int n = t.isInteger() ? pointsOf(t.longLongValue()) : -1;
        if (n < 0) {
            setError(error, QStringLiteral("an element type is not 0, 1, 2 or 3"));
            return false;
        }
        expected += static_cast<size_t>(n) * 2;
    }
    const Array& coordinates = points.toArray();
    if (coordinates.size() != expected) {
        setError(error, QStringLiteral("%1 coordinates given where the element types need %2")
                            .arg(coordinates.size())
                            .arg(expected));
        return false;
    }
    for (const Value& c : coordinates) {
        if (!finiteNumber(c)) {
            setError(error, QStringLiteral("a coordinate is not a finite number"));
            return false;
        }
    }
    return true;
}

const char* const kColorComponents[4] = {"red", "green", "blue", "alpha"};

bool validateColor(const Dict& object, QString* error)
{
    for (const char* key : kColorComponents) {
        const Value& v = dictGet(object, QString::fromLatin1(key));
        if (!finiteNumber(v) || v.doubleValue() < 0.0 || v.doubleValue() > 1.0) {
            setError(error, QStringLiteral("\"%1\" is missing or not a number from 0 to 1").arg(QLatin1String(key)));
            return false;
        }
    }
    return true;
}

class Registry {
public:
    Registry()
    {
        mValidators.emplace(kBezierPathClass, validateBezierPath);
        mValidators.emplace(kColorClass, validateColor);
    }

    void add(const QString& name, ClassValidator validator)
    {
        std::lock_guard lock(mMutex);
        mValidators.insert_or_assign(name, std::move(validator));
    }
    bool contains(const QString& name) const
    {
        std::lock_guard lock(mMutex);
        return mValidators.count(name) != 0;
    }
    // Null when the class is unknown.
    ClassValidator find(const QString& name) const
    {
        std::lock_guard lock(mMutex);
        const auto it = mValidators.find(name);
        return it == mValidators.end() ? ClassValidator() : it->second;
    }

private:
    mutable std::mutex mMutex;
    std::map<QString, ClassValidator> mValidators;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Walks a value checking each "$class" object; on failure the trail holds
// the path to the offending object, innermost last.
class ObjectValidator {
public:
    QStringList trail;
    QString reason;

    bool check(const Value& v, int depth)
    {
        if (!v.isArray() && !v.isDict())
            return true;
        if (depth > plist::kMaxNestingDepth)
            return fail(QStringLiteral("the value nests deeper than %1 levels").arg(plist::kMaxNestingDepth));
        if (v.isArray()) {
            const Array& array = v.toArray();
            for (size_t i = 0; i < array.size(); ++i) {
                if (!check(array[i], depth + 1)) {
                    trail.prepend(QString::number(i));
                    return false;
                }
            }
            return true;
        }
        const Dict& dict = v.toDict();
        if (dict.size() == 1 && dict.begin()->first == QLatin1String("CF$UID"))
            return fail(QStringLiteral("object references of keyed archives are not supported"));
        const auto cls = dict.find(kClassKey);
        if (cls != dict.end()) {
            if (!cls->second.isString())
                return fail(QStringLiteral("\"$class\" is not a string"));
            const QString& name = cls->second.toString();
            const ClassValidator validator = registry().find(name);
            if (!validator)
                return fail(QStringLiteral("unknown class \"%1\"").arg(name));
            QString why;
            if (!validator(dict, &why))
                return fail(QStringLiteral("invalid %1: %2").arg(name, why.isEmpty() ? QStringLiteral("bad fields") : why));
        }
        for (const auto& [key, item] : dict) {
            if (!check(item, depth + 1)) {
                trail.prepend(key);
                return false;
            }
        }
        return true;
    }

    QString message() const
    {
        if (trail.isEmpty())
            return reason;
        return QStringLiteral("%1 (at /%2)").arg(reason, trail.join(QLatin1Char('/')));
    }

private:
    bool fail(const QString& text)
    {
        reason = text;
        return false;
    }
};

QString notAnArchive(const QString& why)
{
    return QStringLiteral("Not an Animora archive: %1.").arg(why);
}

} // namespace

void registerArchiveClass(const QString& name, ClassValidator validator)
{
    registry().add(name, std::move(validator));
}

bool isArchiveClassRegistered(const QString& name)
{
    return registry().contains(name);
}

QByteArray archivedDataWithRootObject(const Value& rootObject)
{
    return plist::toBinary(rootObject);
}

bool validateArchivedObjects(const Value& value, QString* error)
{
    ObjectValidator validator;
    if (validator.check(value, 1))
        return true;
    setError(error, validator.message());
    return false;
}

std::optional<Value> unarchiveObjectWithData(const QByteArray& data, QString* error)
{
    if (data.isEmpty()) {
        setError(error, notAnArchive(QStringLiteral("the data is empty")));
        return std::nullopt;
    }
    // Typed streams start with a version byte, a length byte and this tag.
    if (data.left(16).contains("streamtyped")) {
        setError(error, notAnArchive(QStringLiteral("typed-stream archives are not supported")));
        return std::nullopt;
    }
    if (!data.startsWith("bplist00")) {
        setError(error, notAnArchive(QStringLiteral("the data is not a binary property list")));
        return std::nullopt;
    }
    QString why;
    std::optional<Value> value = plist::parse(data, &why);
    if (!value) {
        setError(error, notAnArchive(why.endsWith(QLatin1Char('.')) ? why.chopped(1) : why));
        return std::nullopt;
    }
    if (value->isDict()) {
        const Dict& top = value->toDict();
        for (const char* key : {"$archiver", "$objects", "$top"}) {
            if (top.count(QString::fromLatin1(key))) {
                setError(error, notAnArchive(QStringLiteral("keyed archives of other systems are not supported")));
                return std::nullopt;
            }
        }
    }
    if (!validateArchivedObjects(*value, &why)) {
        setError(error, notAnArchive(why));
        return std::nullopt;
    }
    return value;
}

Value encodeBezierPath(const BezierPath& path)
{
    Array types;
    Array points;
    types.reserve(static_cast<size_t>(path.elementCount()));
    points.reserve(static_cast<size_t>(path.elementCount()) * 2);
    for (const BezierPath::Element& e : path.elements()) {
        types.emplace_back(static_cast<int>(e.type));
        const int n = pointsOf(e.type);
        for (int i = 0; i < n; ++i) {
            points.emplace_back(e.points[static_cast<size_t>(i)].x());
            points.emplace_back(e.points[static_cast<size_t>(i)].y());
        }
    }
    Dict d;
    d.emplace(kClassKey, Value(kBezierPathClass));
    d.emplace(kLineWidthKey, Value(path.lineWidth()));
    d.emplace(kFlatnessKey, Value(path.flatness()));
    d.emplace(kTypesKey, Value(std::move(types)));
    d.emplace(kPointsKey, Value(std::move(points)));
    return Value(std::move(d));
}

std::optional<BezierPath> decodeBezierPath(const Value& value, QString* error)
{
    if (!value.isDict() || value[kClassKey].toString() != kBezierPathClass) {
        setError(error, QStringLiteral("The value is not an archived NSBezierPath."));
        return std::nullopt;
    }
    const Dict& d = value.toDict();
    QString why;
    if (!validateBezierPath(d, &why)) {
        setError(error, QStringLiteral("Invalid NSBezierPath: %1.").arg(why));
        return std::nullopt;
    }
    const Array& types = dictGet(d, kTypesKey).toArray();
    const Array& coordinates = dictGet(d, kPointsKey).toArray();
    std::vector<BezierPath::Element> elements;
    elements.reserve(types.size());
    size_t c = 0;
    for (const Value& t : types) {
        BezierPath::Element e;
        e.type = static_cast<BezierPath::ElementType>(t.longLongValue());
        const int n = pointsOf(e.type);
        for (int i = 0; i < n; ++i, c += 2)
            e.points[static_cast<size_t>(i)] = QPointF(coordinates[c].doubleValue(), coordinates[c + 1].doubleValue());
        elements.push_back(e);
    }
    BezierPath path;
    path.setElements(std::move(elements));
    path.setLineWidth(dictGet(d, kLineWidthKey).doubleValue());
    path.setFlatness(dictGet(d, kFlatnessKey).doubleValue());
    return path;
}

Value encodeColor(const QColor& color)
{
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(0, 0, 0, 0);
    const float components[4] = {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    Dict d;
    d.emplace(kClassKey, Value(kColorClass));
    for (int i = 0; i < 4; ++i)
        d.emplace(QString::fromLatin1(kColorComponents[i]), Value(static_cast<double>(components[i])));
    return Value(std::move(d));
}

std::optional<QColor> decodeColor(const Value& value, QString* error)
{
    if (!value.isDict() || value[kClassKey].toString() != kColorClass) {
        setError(error, QStringLiteral("The value is not an archived NSColor."));
        return std::nullopt;
    }
    const Dict& d = value.toDict();
    QString why;
    if (!validateColor(d, &why)) {
        setError(error, QStringLiteral("Invalid NSColor: %1.").arg(why));
        return std::nullopt;
    }
    return QColor::fromRgbF(dictGet(d, QStringLiteral("red")).floatValue(), dictGet(d, QStringLiteral("green")).floatValue(),
                            dictGet(d, QStringLiteral("blue")).floatValue(), dictGet(d, QStringLiteral("alpha")).floatValue());
}

} // namespace platform::archive
