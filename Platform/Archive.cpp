/*
 * Converts bezier paths, colours and attributed strings to and from property-list values, and
 * those values to and from binary archive data. An object is a dictionary whose class key names a
 * validator in a shared, locked registry. Reading checks each dictionary against that registry
 * while the data is parsed, and falls back to a slower walk of the whole value when it needs the
 * place and reason of a refusal. The decoders then check the fields again themselves, so they also
 * accept values that did not come through the archive reader. The encoders for text bring numbers
 * into the ranges the validators test, so both sides have to change together.
 */
#include "Platform/Archive.h"
#include "Platform/ErrorText.h"

#include "Platform/BinaryPropertyList.h"
#include "Platform/PropertyList.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>

namespace platform::archive {

namespace {


// archivedPathFields finds these four keys by their length, so renaming one or adding another
// means changing its switch as well.
const QString kLineWidthKey = QStringLiteral("lineWidth");
const QString kFlatnessKey = QStringLiteral("flatness");
const QString kTypesKey = QStringLiteral("types");
const QString kPointsKey = QStringLiteral("points");

// A field that must hold a finite number (integer or real, not a boolean).
bool finiteNumber(const Value& v)
{
    return (v.isInteger() || v.isReal()) && std::isfinite(v.doubleValue());
}

// Gives the number of points an element type carries, or -1 for an unknown type. The parameter is
// 64 bits wide so that a huge archived integer is not cut down to a valid type before the switch
// sees it.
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

} // namespace

// Collects the path's fields in one pass over the dictionary. The results point into the
// dictionary, so it must outlive them. A key that is absent leaves the default of PathFields in
// place, and the callers dereference the fields without a test, so those defaults must point at a
// real value.
PathFields archivedPathFields(const Dict& object)
{
    PathFields f;
    // The length (and for two keys of one length, the first letter) names
    // the one field a key can be: each key's text is compared once.
    for (const auto& [key, value] : object) {
        const Value** field = nullptr;
        const QString* name = nullptr;
        switch (key.size()) {
        case 5:
            field = &f.types;
            name = &kTypesKey;
            break;
        case 6:
            // Two keys have six letters, the points key and the class key, and a leading 'p' tells
            // them apart. The comparison after the switch still rejects other keys of that length.
            field = key.front() == u'p' ? &f.points : &f.className;
            name = key.front() == u'p' ? &kPointsKey : &kClassKey;
            break;
        case 8:
            field = &f.flatness;
            name = &kFlatnessKey;
            break;
        case 9:
            field = &f.lineWidth;
            name = &kLineWidthKey;
            break;
        default:
            continue;
        }
        // A match in length alone is not enough: an unrelated five-letter key gets this far and is
        // dropped here.
        if (key == *name)
            *field = &value;
    }
    return f;
}

namespace {

// Checks the fields in a fixed order and reports the first that fails. decodeBezierPath makes the
// same tests inline and calls this for the message, so a rule changed here must be changed there
// too.
bool validateBezierPath(const Dict& object, QString* error)
{
    const PathFields fields = archivedPathFields(object);
    const Value& lineWidth = *fields.lineWidth;
    const Value& flatness = *fields.flatness;
    const Value& types = *fields.types;
    const Value& points = *fields.points;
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
    // Counts coordinates, not points. A move, a curve and a close need (1 + 3 + 0) * 2 = 8
    // numbers, and both a shorter and a longer array are refused.
    size_t expected = 0;
    for (const Value& t : types.toArray()) {
        // A type that is not an integer is given -1 as well, so the single test below covers a
        // wrong kind of value and an unknown number.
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

// Attributed strings.
const QString kStringKey = QStringLiteral("string");
const QString kRunsKey = QStringLiteral("runs");
const QString kLengthKey = QStringLiteral("length");
const QString kFontKey = QStringLiteral("font");
const QString kFamilyKey = QStringLiteral("family");
const QString kSizeKey = QStringLiteral("size");
const QString kBoldKey = QStringLiteral("bold");
const QString kItalicKey = QStringLiteral("italic");
const QString kFoundryKey = QStringLiteral("foundry");
const QString kColorKey = QStringLiteral("color");
const QString kUnderlineKey = QStringLiteral("underline");
const QString kStrokeWidthKey = QStringLiteral("strokeWidth");
const QString kStrokeColorKey = QStringLiteral("strokeColor");
const QString kShadowKey = QStringLiteral("shadow");
const QString kOffsetXKey = QStringLiteral("offsetX");
const QString kOffsetYKey = QStringLiteral("offsetY");
const QString kBlurRadiusKey = QStringLiteral("blurRadius");
const QString kLinkKey = QStringLiteral("link");
const QString kAlignmentKey = QStringLiteral("alignment");

// Both bounds are inclusive. The finite test comes first, so a missing field, a boolean or a NaN
// is refused whatever the range.
bool numberIn(const Value& v, double low, double high)
{
    return finiteNumber(v) && v.doubleValue() >= low && v.doubleValue() <= high;
}

// A colour: [red, green, blue, alpha], each from 0 to 1.
bool validColor(const Value& v)
{
    if (!v.isArray() || v.toArray().size() != 4)
        return false;
    for (const Value& c : v.toArray()) {
        if (!numberIn(c, 0.0, 1.0))
            return false;
    }
    return true;
}

// An optional field: absent, or present and accepted by check.
template <typename Check>
bool optionalField(const Dict& d, const QString& key, Check check)
{
    // A key that is present with a value of the wrong kind fails; it is not treated as absent.
    const auto it = d.find(key);
    return it == d.end() || check(it->second);
}

// Checks one run's attributes, all of them optional. The run's length is left to
// validateAttributedString, which knows how much of the string remains. Keys not named here are
// ignored. The limits are the ones encodeRunAttributes clamps to.
bool validateRunAttributes(const Dict& run, QString* error)
{
    // Returns false so that a failed check can store its message and leave in one statement.
    auto fail = [&](const QString& why) {
        setError(error, why);
        return false;
    };
    const bool fontOk = optionalField(run, kFontKey, [](const Value& f) {
        if (!f.isDict())
            return false;
        const Dict& d = f.toDict();
        const Value& family = dictGet(d, kFamilyKey);
        // Family and size are required once a font is present, and an empty family is refused.
        // That is why the encoder writes the default family in place of an empty one.
        return family.isString() && !family.toString().isEmpty()
            && numberIn(dictGet(d, kSizeKey), TextFont::kMinPointSize, TextFont::kMaxPointSize)
            && optionalField(d, kBoldKey, [](const Value& b) { return b.isBool(); })
            && optionalField(d, kItalicKey, [](const Value& b) { return b.isBool(); })
            && optionalField(d, kFoundryKey, [](const Value& f) { return f.isString(); });
    });
    if (!fontOk)
        return fail(QStringLiteral("a run's \"font\" needs a \"family\" name and a \"size\" from %1 to %2, "
                                   "\"bold\" and \"italic\" are booleans, \"foundry\" is a name")
                        .arg(TextFont::kMinPointSize)
                        .arg(TextFont::kMaxPointSize));
    if (!optionalField(run, kColorKey, validColor) || !optionalField(run, kStrokeColorKey, validColor))
        return fail(QStringLiteral("a run's colour is not four numbers from 0 to 1"));
    if (!optionalField(run, kUnderlineKey, [](const Value& b) { return b.isBool(); }))
        return fail(QStringLiteral("a run's \"underline\" is not a boolean"));
    if (!optionalField(run, kStrokeWidthKey, [](const Value& w) {
            // Negative widths are valid, down to the same magnitude as positive ones.
            return numberIn(w, -TextAttributes::kMaxStrokeWidth, TextAttributes::kMaxStrokeWidth);
        }))
        return fail(QStringLiteral("a run's \"strokeWidth\" is not a number from %1 to %2")
                        .arg(-TextAttributes::kMaxStrokeWidth)
                        .arg(TextAttributes::kMaxStrokeWidth));
    const bool shadowOk = optionalField(run, kShadowKey, [](const Value& s) {
        if (!s.isDict())
            return false;
        const Dict& d = s.toDict();
        const double offset = TextAttributes::kMaxShadowOffset;
        // All four shadow fields are required: a missing one fails its number or colour test,
        // since these do not go through optionalField.
        return numberIn(dictGet(d, kOffsetXKey), -offset, offset) && numberIn(dictGet(d, kOffsetYKey), -offset, offset)
            && numberIn(dictGet(d, kBlurRadiusKey), 0.0, TextAttributes::kMaxShadowBlurRadius)
            && validColor(dictGet(d, kColorKey));
    });
    if (!shadowOk)
        return fail(QStringLiteral("a run's \"shadow\" needs \"offsetX\", \"offsetY\", \"blurRadius\" in range and a "
                                   "\"color\""));
    if (!optionalField(run, kLinkKey, [](const Value& l) { return l.isString(); }))
        return fail(QStringLiteral("a run's \"link\" is not a string"));
    if (!optionalField(run, kAlignmentKey, [](const Value& a) {
            // The value is clamped before it is narrowed to int, because narrowing first could
            // turn a large number into a valid one: 4294967296 would become 0. Clamped, it becomes
            // 5, which lies just outside the accepted 0 to 4, as -1 does on the other side.
            return a.isInteger() && isValidTextAlignment(static_cast<int>(std::clamp<int64_t>(a.longLongValue(), -1, 5)));
        }))
        return fail(QStringLiteral("a run's \"alignment\" is not an integer from 0 to 4"));
    return true;
}

// The order matters: encodeColor pairs these names by index with its array of red, green, blue and
// alpha.
const char* const kColorComponents[4] = {"red", "green", "blue", "alpha"};

// Checks the dictionary form of a colour, with one named key per component. Colours inside text
// runs use the four-number array that validColor checks instead.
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

// Accepts a string only when its runs cover it exactly, without a gap or an excess. An empty
// string therefore needs an empty run array, since a run has at least one character.
bool validateAttributedString(const Dict& object, QString* error)
{
    const Value& string = dictGet(object, kStringKey);
    const Value& runs = dictGet(object, kRunsKey);
    if (!string.isString()) {
        setError(error, QStringLiteral("\"string\" is missing or not a string"));
        return false;
    }
    if (!runs.isArray()) {
        setError(error, QStringLiteral("\"runs\" is missing or not an array"));
        return false;
    }
    // QString counts UTF-16 code units, so run lengths are in those units too, and a character
    // outside the basic plane counts as two.
    const qsizetype length = string.toString().length();
    qsizetype covered = 0;
    for (const Value& run : runs.toArray()) {
        if (!run.isDict()) {
            setError(error, QStringLiteral("a run is not a dictionary"));
            return false;
        }
        const Value& runLength = run[kLengthKey];
        // Comparing with what is left, rather than adding first, avoids overflow on a huge length
        // and keeps covered from passing length. For a string of 5, runs of 3 and 3 fail at the
        // second, because 3 > 5 - 3.
        if (!runLength.isInteger() || runLength.longLongValue() < 1 || runLength.longLongValue() > length - covered) {
            setError(error, QStringLiteral("a run's \"length\" is not a positive integer within the string"));
            return false;
        }
        covered += static_cast<qsizetype>(runLength.longLongValue());
        if (!validateRunAttributes(run.toDict(), error))
            return false;
    }
    if (covered != length) {
        setError(error, QStringLiteral("the runs cover %1 of the string's %2 characters").arg(covered).arg(length));
        return false;
    }
    return true;
}

// Maps class names to validators behind a mutex. Lookups hand out a copy of the validator, so it
// runs after the lock is released and may itself use the registry without deadlock.
class Registry {
public:
    Registry()
    {
        // The built-in classes are entered during construction, so they are known before the first
        // lookup or registration from outside.
        mValidators.emplace(kBezierPathClass, validateBezierPath);
        mValidators.emplace(kColorClass, validateColor);
        mValidators.emplace(kAttributedStringClass, validateAttributedString);
    }

    void add(const QString& name, ClassValidator validator)
    {
        std::lock_guard lock(mMutex);
        // A name registered twice keeps the later validator, and this holds for the built-in names
        // too.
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
    // A function-local static is built on first use, and the language guarantees that concurrent
    // first calls build it once.
    static Registry r;
    return r;
}

// Walks a value checking each "$class" object; on failure the trail holds
// the path to the offending object, innermost last.
class ObjectValidator {
public:
    // Filled while the recursion unwinds: each level puts its own key or index in front, so the
    // outermost step ends up first.
    QStringList trail;
    QString reason;

    // Walks depth first and stops at the first failure. An object's own validator runs before its
    // members are visited, so a bad outer object is reported ahead of a bad one nested in it. One
    // instance serves one walk, since the trail and reason are not reset.
    bool check(const Value& v, int depth)
    {
        if (!v.isArray() && !v.isDict())
            return true;
        // The root counts as level 1, and only arrays and dictionaries are measured: a plain value
        // has already been accepted above. The limit also bounds the recursion.
        if (depth > plist::kMaxNestingDepth)
            return fail(QStringLiteral("the value nests deeper than %1 levels").arg(plist::kMaxNestingDepth));
        if (v.isArray()) {
            const Array& array = v.toArray();
            for (size_t i = 0; i < array.size(); ++i) {
                if (!check(array[i], depth + 1)) {
                    // For a failure in element 2 of the array under key "a", this adds "2" and the
                    // caller then puts "a" before it, which message() prints as /a/2.
                    trail.prepend(QString::number(i));
                    return false;
                }
            }
            return true;
        }
        const Dict& dict = v.toDict();
        // A dictionary whose single key is this one is how a keyed-archive reference appears in a
        // property list. With further keys beside it, the dictionary is treated as ordinary data.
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
        // Members are walked even when the dictionary has a class, because a validator looks at
        // its own fields and other members may hold objects too.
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
        // An empty trail means the root itself was refused, so there is no path to show.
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

// What the walk above refuses in one dictionary, without the reason: a
// reference of a keyed archive, or a "$class" object its class refuses.
class ObjectCheck {
public:
    // Judges one dictionary without descending, as the reader calls it for nested dictionaries
    // separately. Its conditions must match those of ObjectValidator::check, which is used to
    // explain a refusal made here.
    bool acceptable(const Dict& dict)
    {
        if (dict.size() == 1 && dict.begin()->first == QLatin1String("CF$UID"))
            return false;
        const auto cls = dict.find(kClassKey);
        if (cls == dict.end())
            return true;
        if (!cls->second.isString())
            return false;
        const QString& name = cls->second.toString();
        // Archives hold many objects of few classes: the registry's lock is
        // taken once per class.
        auto known = mValidators.find(name);
        // An unknown class is stored as well, with an empty validator, so a repeated unknown name
        // does not go back to the registry.
        if (known == mValidators.end())
            known = mValidators.emplace(name, registry().find(name)).first;
        QString why;
        // The empty validator of an unknown class has to be tested before the call. The reason is
        // thrown away, since the second reading produces the one to report.
        return known->second && known->second(dict, &why);
    }

private:
    // These are copies that last as long as this object, so a class registered or replaced during
    // a read has no effect on names already looked up.
    std::map<QString, ClassValidator> mValidators;
};

// Adds the closing full stop itself, so the reason is passed without one.
QString notAnArchive(const QString& why)
{
    return QStringLiteral("Not an Animora archive: %1.").arg(why);
}

} // namespace

// A class must be registered before an archive holding it is read, otherwise its objects are
// refused as unknown.
void registerArchiveClass(const QString& name, ClassValidator validator)
{
    registry().add(name, std::move(validator));
}

bool isArchiveClassRegistered(const QString& name)
{
    return registry().contains(name);
}

// Classes are not checked on writing. An object with an unregistered class or bad fields is
// written here and refused when it is read back.
QByteArray archivedDataWithRootObject(const Value& rootObject)
{
    return plist::toBinary(rootObject);
}

// Starts the walk at depth 1, the level the nesting limit counts the root as. The error text
// includes the path to the offending object when that is not the root.
bool validateArchivedObjects(const Value& value, QString* error)
{
    ObjectValidator validator;
    if (validator.check(value, 1))
        return true;
    setError(error, validator.message());
    return false;
}

// Tests the leading bytes first, then reads, and falls back to a second reading only for refused
// objects or very large data. On failure the result is empty and the error says why.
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
    // The objects are checked as the reader finishes each dictionary, so a
    // valid archive is read in one pass. A refused one is read again and
    // walked as a whole, which names the first offender in key order.
    bool objectRefused = false;
    ObjectCheck objectCheck;
    const plist::BinaryPropertyList::DictionaryCheck check = [&](const Dict& dict) {
        // Tells a refused object from malformed data after the read fails. It holds the verdict on
        // the latest dictionary, so the reader has to stop at the first refusal for it to stay
        // true.
        objectRefused = !objectCheck.acceptable(dict);
        return !objectRefused;
    };
    std::optional<Value> value;
    // Data longer than a 32-bit size goes past the checking reader straight to plist::parse below,
    // and so needs the separate object walk.
    if (data.size() <= std::numeric_limits<int32_t>::max())
        value = plist::BinaryPropertyList::read(data, &why, check);
    // Must be taken before the fallback fills value, as it records that the objects were checked
    // during the read. Set later, it would let a refused archive skip the walk.
    const bool checked = value.has_value();
    // When the reader failed on the format itself, neither condition holds and its own reason is
    // kept.
    if (!value && (objectRefused || data.size() > std::numeric_limits<int32_t>::max()))
        value = plist::parse(data, &why);
    if (!value) {
        // A final full stop is removed because notAnArchive adds one.
        setError(error, notAnArchive(why.endsWith(QLatin1Char('.')) ? why.chopped(1) : why));
        return std::nullopt;
    }
    if (value->isDict()) {
        const Dict& top = value->toDict();
        // This comes before the object walk so that a keyed archive is reported as such, not as a
        // reference or class problem somewhere inside it.
        for (const char* key : {"$archiver", "$objects", "$top"}) {
            if (top.count(QString::fromLatin1(key))) {
                setError(error, notAnArchive(QStringLiteral("keyed archives of other systems are not supported")));
                return std::nullopt;
            }
        }
    }
    if (!checked && !validateArchivedObjects(*value, &why)) {
        setError(error, notAnArchive(why));
        return std::nullopt;
    }
    return value;
}

// Flattens the path into two parallel arrays: one type per element and its coordinates as x, y
// pairs. A move followed by a curve gives two types and 2 + 6 = 8 numbers.
Value encodeBezierPath(const BezierPath& path)
{
    Array types;
    Array points;
    types.reserve(static_cast<size_t>(path.elementCount()));
    // Room for one point per element; a path with curves needs more and the array grows.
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

// Rebuilds a path from the value encodeBezierPath writes. No path is built until all fields have
// passed, so a failure leaves nothing half filled.
std::optional<BezierPath> decodeBezierPath(const Value& value, QString* error)
{
    const Dict& d = value.toDict();
    const PathFields fields = archivedPathFields(d);
    if (!value.isDict() || fields.className->toString() != kBezierPathClass) {
        setError(error, QStringLiteral("The value is not an archived NSBezierPath."));
        return std::nullopt;
    }
    // Checked while decoding, in one pass over the points; anything the
    // checks refuse is checked again by the validator for its message.
    const Value& lineWidth = *fields.lineWidth;
    const Value& flatness = *fields.flatness;
    const Array& types = fields.types->toArray();
    const Array& coordinates = fields.points->toArray();
    bool valid = finiteNumber(lineWidth) && finiteNumber(flatness) && fields.types->isArray() && fields.points->isArray();
    std::vector<BezierPath::Element> elements;
    if (valid) {
        elements.reserve(types.size());
        size_t c = 0;
        for (const Value& t : types) {
            const int n = t.isInteger() ? pointsOf(t.longLongValue()) : -1;
            // This test keeps c within the array, so the unsigned subtraction cannot wrap and the
            // reads below stay in bounds.
            if (n < 0 || coordinates.size() - c < static_cast<size_t>(n) * 2) {
                valid = false;
                break;
            }
            BezierPath::Element e;
            e.type = static_cast<BezierPath::ElementType>(t.longLongValue());
            for (int i = 0; i < n; ++i, c += 2) {
                const Value& x = coordinates[c];
                const Value& y = coordinates[c + 1];
                // A coordinate that is not a finite number does not stop the loop. It clears valid
                // for good, and the elements gathered are then dropped.
                valid = valid && finiteNumber(x) && finiteNumber(y);
                e.points[static_cast<size_t>(i)] = QPointF(x.doubleValue(), y.doubleValue());
            }
            elements.push_back(e);
        }
        // Left-over coordinates are an error too: a single move uses 2, so an array of 3 is
        // refused here.
        valid = valid && c == coordinates.size();
    }
    if (!valid) {
        QString why;
        // Run for its message; the verdict is already made.
        validateBezierPath(d, &why);
        setError(error, QStringLiteral("Invalid NSBezierPath: %1.").arg(why));
        return std::nullopt;
    }
    BezierPath path;
    path.setElements(std::move(elements));
    path.setLineWidth(lineWidth.doubleValue());
    path.setFlatness(flatness.doubleValue());
    return path;
}

namespace {

// Property-list strings end at U+0000, so it is kept as U+FFFD, in both
// directions: what is read archives again to the same data.
QString withoutNul(QString s)
{
    // One character replaces one character, so the string keeps its length and the run lengths
    // still fit.
    s.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    return s;
}

// Writes the compact array form used inside runs. The archive-level encodeColor further down has
// the same parameters but writes a class dictionary. Calls within this unnamed namespace find this
// one first; a call moved outside it would be ambiguous.
Value encodeColor(const QColor& color)
{
    const QColor c = color.toRgb();
    auto unit = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 1.0); };
    return Value(Array{unit(c.redF()), unit(c.greenF()), unit(c.blueF()), unit(c.alphaF())});
}

// Expects an array that validColor has accepted, because it reads four components without testing
// them.
QColor decodeColor(const Value& v)
{
    return QColor::fromRgbF(v.at(0).floatValue(), v.at(1).floatValue(), v.at(2).floatValue(), v.at(3).floatValue());
}

// Writes what a run sets and leaves out what equals the reading default, such as no underline or a
// zero stroke width. Numbers are clamped to the limits validateRunAttributes tests.
Dict encodeRunAttributes(const TextAttributes& a)
{
    Dict d;
    if (a.font) {
        Dict font;
        font.emplace(kFamilyKey,
                     Value(a.font->family.isEmpty() ? TextFont::defaultFamily() : withoutNul(a.font->family)));
        font.emplace(kSizeKey, Value(clampFinite(a.font->pointSize, TextFont::kMinPointSize, TextFont::kMaxPointSize,
                                                 TextFont::kDefaultPointSize)));
        font.emplace(kBoldKey, Value(a.font->bold));
        font.emplace(kItalicKey, Value(a.font->italic));
        if (!a.font->foundry.isEmpty())
            font.emplace(kFoundryKey, Value(withoutNul(a.font->foundry)));
        d.emplace(kFontKey, Value(std::move(font)));
    }
    if (a.foregroundColor)
        d.emplace(kColorKey, encodeColor(*a.foregroundColor));
    if (a.underline)
        d.emplace(kUnderlineKey, Value(true));
    const double strokeWidth =
        clampFinite(a.strokeWidth, -TextAttributes::kMaxStrokeWidth, TextAttributes::kMaxStrokeWidth);
    // A stroke colour without a width is dropped. decodeRunAttributes applies the same rule, so
    // such a colour does not survive a round trip.
    if (strokeWidth != 0.0) {
        d.emplace(kStrokeWidthKey, Value(strokeWidth));
        if (a.strokeColor)
            d.emplace(kStrokeColorKey, encodeColor(*a.strokeColor));
    }
    if (a.shadow) {
        const double offset = TextAttributes::kMaxShadowOffset;
        Dict shadow;
        shadow.emplace(kOffsetXKey, Value(clampFinite(a.shadow->offset.x(), -offset, offset)));
        shadow.emplace(kOffsetYKey, Value(clampFinite(a.shadow->offset.y(), -offset, offset)));
        shadow.emplace(kBlurRadiusKey, Value(clampFinite(a.shadow->blurRadius, 0.0, TextAttributes::kMaxShadowBlurRadius)));
        shadow.emplace(kColorKey, encodeColor(a.shadow->color));
        d.emplace(kShadowKey, Value(std::move(shadow)));
    }
    if (!a.link.isEmpty())
        d.emplace(kLinkKey, Value(withoutNul(a.link)));
    // An alignment outside the known values is left out, since writing it would make the whole
    // string unreadable.
    if (a.alignment && isValidTextAlignment(static_cast<int>(*a.alignment)))
        d.emplace(kAlignmentKey, Value(static_cast<int>(*a.alignment)));
    return d;
}

// The reverse of encodeRunAttributes, for runs that have already passed validation. Optional
// values and colours are set only when their key is present, which keeps "not set" distinct from a
// default.
TextAttributes decodeRunAttributes(const Dict& d)
{
    TextAttributes a;
    if (dictHas(d, kFontKey)) {
        const Value& f = dictGet(d, kFontKey);
        a.font = TextFont{withoutNul(f[kFamilyKey].toString()), f[kSizeKey].doubleValue(), f[kBoldKey].boolValue(),
                          f[kItalicKey].boolValue(), withoutNul(f[kFoundryKey].toString())};
    }
    if (dictHas(d, kColorKey))
        a.foregroundColor = decodeColor(dictGet(d, kColorKey));
    // No presence test is needed here: this relies on a missing key converting to false, and the
    // width and link on zero and an empty string.
    a.underline = dictGet(d, kUnderlineKey).boolValue();
    a.strokeWidth = dictGet(d, kStrokeWidthKey).doubleValue();
    if (a.strokeWidth != 0.0 && dictHas(d, kStrokeColorKey))
        a.strokeColor = decodeColor(dictGet(d, kStrokeColorKey));
    if (dictHas(d, kShadowKey)) {
        const Value& s = dictGet(d, kShadowKey);
        TextShadow shadow;
        shadow.offset = QPointF(s[kOffsetXKey].doubleValue(), s[kOffsetYKey].doubleValue());
        shadow.blurRadius = s[kBlurRadiusKey].doubleValue();
        shadow.color = decodeColor(s[kColorKey]);
        a.shadow = shadow;
    }
    a.link = withoutNul(dictGet(d, kLinkKey).toString());
    if (dictHas(d, kAlignmentKey))
        a.alignment = static_cast<TextAlignment>(dictGet(d, kAlignmentKey).intValue());
    return a;
}

} // namespace

// Stores the text once and describes it by consecutive run lengths without start positions: two
// characters in one style and three in another become runs of 2 and 3. The order of the runs
// therefore carries meaning.
Value encodeAttributedString(const ANAttributedString& string)
{
    const QString text = withoutNul(string.string());
    Array runs;
    runs.reserve(string.runs().size());
    for (const ANAttributedString::Run& run : string.runs()) {
        Dict d = encodeRunAttributes(run.attributes);
        d.emplace(kLengthKey, Value(static_cast<long long>(run.length)));
        runs.emplace_back(std::move(d));
    }
    Dict d;
    d.emplace(kClassKey, Value(kAttributedStringClass));
    d.emplace(kStringKey, Value(text));
    d.emplace(kRunsKey, Value(std::move(runs)));
    return Value(std::move(d));
}

// Validates before building, so the loop below can slice the text without bounds checks.
std::optional<ANAttributedString> decodeAttributedString(const Value& value, QString* error)
{
    if (!value.isDict() || value[kClassKey].toString() != kAttributedStringClass) {
        setError(error, QStringLiteral("The value is not an archived NSAttributedString."));
        return std::nullopt;
    }
    const Dict& d = value.toDict();
    QString why;
    if (!validateAttributedString(d, &why)) {
        setError(error, QStringLiteral("Invalid NSAttributedString: %1.").arg(why));
        return std::nullopt;
    }
    ANAttributedString::Builder builder;
    const QString text = withoutNul(dictGet(d, kStringKey).toString());
    // Start of the current run, the sum of the lengths before it. "Hello" with runs of 3 and 2 is
    // cut as mid(0, 3) = "Hel" and mid(3, 2) = "lo".
    qsizetype at = 0;
    for (const Value& run : dictGet(d, kRunsKey).toArray()) {
        const qsizetype length = static_cast<qsizetype>(run[kLengthKey].longLongValue());
        builder.append(text.mid(at, length), decodeRunAttributes(run.toDict()));
        at += length;
    }
    return builder.take();
}

QByteArray archivedDataWithAttributedString(const ANAttributedString& string)
{
    return archivedDataWithRootObject(encodeAttributedString(string));
}

// Fails in two stages that share the error: the data may be no valid archive, or it may hold a
// valid value of another class.
std::optional<ANAttributedString> unarchiveAttributedString(const QByteArray& data, QString* error)
{
    const std::optional<Value> value = unarchiveObjectWithData(data, error);
    if (!value)
        return std::nullopt;
    return decodeAttributedString(*value, error);
}

Value encodeColor(const QColor& color)
{
    // An invalid colour is stored as transparent black, so it reads back as a valid colour and the
    // difference is lost.
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(0, 0, 0, 0);
    const float components[4] = {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    Dict d;
    d.emplace(kClassKey, Value(kColorClass));
    for (int i = 0; i < 4; ++i)
        d.emplace(QString::fromLatin1(kColorComponents[i]), Value(static_cast<double>(components[i])));
    return Value(std::move(d));
}

// The class name is tested before the fields, so an object of another class gets a message about
// its kind, not about a missing component.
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
