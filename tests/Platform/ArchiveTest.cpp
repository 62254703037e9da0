/*
 * Checks that values with paths and colours survive being written as a binary property list and
 * read back, and that everything else is refused with a precise reason. Small helpers build a
 * valid path, spoil one field of it and turn a value into bytes; further inputs are assembled
 * object by object where an ordinary writer could not produce them. Most refusals are judged by
 * the error text, which names the cause and often the place in the tree. The last test runs the
 * reader beside a slower two-step reference and compares their answers. Class registration is
 * shared by the whole process, so the tests here are not fully separate.
 */
#include "Platform/Archive.h"
#include "Platform/PropertyList.h"

#include "tests/Platform/PlistTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;
namespace archive = platform::archive;
namespace plist = platform::plist;

namespace {

// Six elements with types 0, 1, 2, 3, 0, 1, taking 1 + 1 + 3 + 0 + 1 + 1 = 7 points, or 14
// coordinates. The refusal cases below rely on these counts. 1/3, 1e-300 and -0.0 are there
// because a lossy number format would change them.
BezierPath samplePath()
{
    BezierPath p;
    p.moveToPoint(QPointF(0.1, -2.5));
    p.lineToPoint(QPointF(10, 0));
    p.curveToPoint(QPointF(20, 20), QPointF(12.5, 1.0 / 3.0), QPointF(18, 1e-300));
    p.closePath();
    p.moveToPoint(QPointF(-100, 1e6));
    p.lineToPoint(QPointF(-0.0, 7));
    p.setLineWidth(2.25);
    p.setFlatness(0.1);
    return p;
}

// Spoils a single field of an otherwise valid path, so that a refusal can only come from that
// field. A null value removes the key instead of storing a null.
Value bezierWith(const QString& key, const Value& value)
{
    Dict d = archive::encodeBezierPath(samplePath()).toDict();
    if (value.isNull())
        d.erase(key);
    else
        d[key] = value;
    return Value(d);
}

// Goes straight to the property-list writer, so a test can put any dictionary, including one with
// a bad "$class", in front of the archive reader.
QByteArray archiveOf(const Value& v)
{
    return plist::toBinary(v);
}

// The reader's answer as a whole decode followed by a walk over the
// result would give it: the decode's error, the keyed-archive keys, then
// the first refused object in key order.
std::optional<Value> unarchiveByWholeWalk(const QByteArray& data, QString* error)
{
    QString why;
    std::optional<Value> value = plist::parse(data, &why);
    // A reason that already ends in a full stop loses it here, because the surrounding sentence
    // adds its own; the text is compared letter by letter later.
    if (!value) {
        *error = QStringLiteral("Not an Animora archive: %1.").arg(why.endsWith(QLatin1Char('.')) ? why.chopped(1) : why);
        return std::nullopt;
    }
    // Looks only at the keys of the root, and before any object is checked. A keyed archive that
    // also holds a refused object is therefore reported as a keyed archive.
    for (const char* key : {"$archiver", "$objects", "$top"}) {
        if (value->contains(QString::fromLatin1(key))) {
            *error = QStringLiteral("Not an Animora archive: keyed archives of other systems are not supported.");
            return std::nullopt;
        }
    }
    // Reached only with data that decoded completely, so a refused object never hides damage
    // elsewhere in the bytes.
    if (!archive::validateArchivedObjects(*value, &why)) {
        *error = QStringLiteral("Not an Animora archive: %1.").arg(why);
        return std::nullopt;
    }
    return value;
}

} // namespace

TEST(ArchiveTest, BezierPathEncodingHasTheDocumentedShape)
{
    BezierPath p;
    p.moveToPoint(QPointF(1, 2));
    p.lineToPoint(QPointF(3, 4));
    p.curveToPoint(QPointF(9, 10), QPointF(5, 6), QPointF(7, 8));
    p.closePath();
    p.setLineWidth(3);
    p.setFlatness(0.5);
    // Types 0 to 3 stand for move, line, curve and close. A curve stores its two control points
    // before its end point, so the call with (9, 10) first is written as 5, 6, 7, 8, 9, 10. Close
    // takes no coordinates, which makes 2 + 2 + 6 = 10 in all.
    const Value expected(Dict{{"$class", "NSBezierPath"},
                              {"lineWidth", 3.0},
                              {"flatness", 0.5},
                              {"types", Array{0, 1, 2, 3}},
                              {"points", Array{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0}}});
    const Value encoded = archive::encodeBezierPath(p);
    EXPECT_EQ(encoded, expected);
    // The number kinds are checked separately because they are part of the format: the reader
    // refuses an element type stored as the real 1.0.
    EXPECT_TRUE(encoded["types"].at(0).isInteger());
    EXPECT_TRUE(encoded["points"].at(0).isReal());
    const auto decoded = archive::decodeBezierPath(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, p);
}

TEST(ArchiveTest, NestedValuesWithBezierPathsRoundTrip)
{
    const BezierPath path = samplePath();
    // A path without elements is a valid object too, and its line width of 0 must come back as 0
    // and not as some default.
    BezierPath empty;
    empty.setLineWidth(0);
    const Value root(Dict{{"spritesDict", Dict{{"1", Dict{{"name", "Star \u2605"}, {"path", archive::encodeBezierPath(path)}}},
                                               {"2", Dict{{"paths", Array{archive::encodeBezierPath(empty),
                                                                          archive::encodeBezierPath(path)}}}}}},
                          {"version", 3},
                          {"ratio", 0.1}});
    const QByteArray data = archive::archivedDataWithRootObject(root);
    // The signature and version at the start of every binary property list of this format.
    ASSERT_TRUE(data.startsWith("bplist00"));
    QString error;
    const auto back = archive::unarchiveObjectWithData(data, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Compares the whole tree before any path is decoded, so a failure here points to the archive
    // and one further down to the path decoding.
    plisttest::expectIdentical(root, *back);
    const auto decoded = archive::decodeBezierPath((*back)["spritesDict"]["1"]["path"], &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    EXPECT_EQ(*decoded, path);
    // Since -0.0 == 0.0, the comparison of paths above cannot notice a lost sign, so the sign bit
    // is read directly. Element 5 is the line of the second part, after move, line, curve, close
    // and move.
    EXPECT_EQ(std::signbit(decoded->element(5).points[0].x()), true);
    const auto decodedEmpty = archive::decodeBezierPath((*back)["spritesDict"]["2"]["paths"].at(0));
    ASSERT_TRUE(decodedEmpty);
    EXPECT_EQ(*decodedEmpty, empty);
}

TEST(ArchiveTest, RefusesDataThatIsNoAnimoraArchive)
{
    const Value good(Dict{{"path", archive::encodeBezierPath(samplePath())}, {"n", 1}});
    // The base for the two shortened cases. A binary property list ends in a 32-byte trailer that
    // locates its objects, so even the loss of 7 bytes makes the file unreadable.
    const QByteArray goodData = archive::archivedDataWithRootObject(good);
    struct Case {
        const char* what;
        QByteArray bytes;
        // A part of the message that belongs to this cause only, so a case cannot pass by being
        // refused for something else.
        const char* mention;
    };
    // The path cases change one thing each: types {0} needs 2 coordinates but finds 14, and points
    // {1.0, 2.0} supplies 2 where 14 are needed. Places are written as a path from the root, with
    // array indexes and dictionary keys as steps: /1 is the second item of an array, /a/b the
    // entry "b" inside "a".
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "empty"},
        {"garbage", "not an archive at all", "binary property list"},
        {"typed stream", QByteArray("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84", 23), "typed-stream"},
        {"xml property list", plist::toXml(good), "binary property list"},
        {"truncated", goodData.left(goodData.size() - 7), "Damaged"},
        {"cut in half", goodData.left(goodData.size() / 2), "Damaged"},
        {"keyed archive", archiveOf(Dict{{"$archiver", "SomeKeyedArchiver"}, {"$version", 100000},
                                         {"$objects", Array{"$null"}}, {"$top", Dict{{"root", 1}}}}),
         "keyed"},
        {"keyed archive without archiver", archiveOf(Dict{{"$objects", Array{}}, {"$top", Dict{}}}), "keyed"},
        {"uid reference", plisttest::makeBplist({plisttest::arrayObject({1}), QByteArray("\x80\x01", 2)}, 0),
         "references"},
        {"unknown class", archiveOf(Array{1, Dict{{"$class", "NSFont"}, {"size", 1.0}}}), "unknown class \"NSFont\" (at /1)"},
        {"colour without green", archiveOf(Array{1, Dict{{"$class", "NSColor"}, {"red", 1.0}}}),
         "invalid NSColor: \"green\""},
        {"class not a string", archiveOf(Dict{{"$class", 5}}), "$class"},
        {"line width a string", archiveOf(bezierWith("lineWidth", "2")), "lineWidth"},
        {"line width a boolean", archiveOf(bezierWith("lineWidth", true)), "lineWidth"},
        {"flatness missing", archiveOf(bezierWith("flatness", Value())), "flatness"},
        {"flatness infinite", archiveOf(bezierWith("flatness", std::numeric_limits<double>::infinity())), "flatness"},
        {"types not an array", archiveOf(bezierWith("types", 1)), "types"},
        {"unknown element type", archiveOf(bezierWith("types", Array{0, 1, 2, 4})), "element type"},
        {"element type a real", archiveOf(bezierWith("types", Array{0, 1.0, 2, 3, 0, 1})), "element type"},
        {"too few points", archiveOf(bezierWith("points", Array{1.0, 2.0})), "coordinates"},
        {"too many points", archiveOf(bezierWith("types", Array{0})), "coordinates"},
        {"nan coordinate",
         archiveOf(Dict{{"a", Dict{{"b", Value(Dict{{"$class", "NSBezierPath"}, {"lineWidth", 1.0}, {"flatness", 0.6},
                                                    {"types", Array{0}},
                                                    {"points", Array{0.0, std::nan("")}}})}}}}),
         "finite number (at /a/b)"},
        {"string coordinate",
         archiveOf(Value(Dict{{"$class", "NSBezierPath"}, {"lineWidth", 1.0}, {"flatness", 0.6}, {"types", Array{1}},
                              {"points", Array{"0", 1.0}}})),
         "coordinate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(archive::unarchiveObjectWithData(c.bytes, &error));
        // Every refusal opens with the same words, whichever stage found the problem, so callers
        // can show the message as it is.
        EXPECT_TRUE(error.startsWith("Not an Animora archive")) << error.toStdString();
        EXPECT_TRUE(error.contains(c.mention)) << error.toStdString();
    }
}

TEST(ArchiveTest, DeepNestingIsRefused)
{
    // Well past the limit, so the outcome does not hang on whether the innermost empty array is
    // counted.
    const int levels = plist::kMaxNestingDepth + 44;
    Value deep = Array{};
    // Starts at 1 because the empty array is already one level; each round wraps what is there in
    // another array.
    for (int i = 1; i < levels; ++i)
        deep = Array{deep};
    // The writer signals refusal by returning no bytes at all.
    EXPECT_TRUE(archive::archivedDataWithRootObject(deep).isEmpty());
    std::vector<QByteArray> objects;
    // As the writer will not produce such a file, it is put together by hand: object 0 holds
    // object 1, object 1 holds object 2, and so on to an empty array. References take 2 bytes,
    // which leaves room for object numbers above 255.
    for (int i = 0; i < levels - 1; ++i)
        objects.push_back(plisttest::arrayObject({static_cast<uint64_t>(i + 1)}, 2));
    objects.push_back(plisttest::arrayObject({}, 2));
    QString error;
    EXPECT_FALSE(archive::unarchiveObjectWithData(plisttest::makeBplist(objects, 0, 2), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("deeper than %1").arg(plist::kMaxNestingDepth))) << error.toStdString();
    // The check also guards values that never were bytes, so it needs a depth limit of its own.
    EXPECT_FALSE(archive::validateArchivedObjects(deep, &error));
}

TEST(ArchiveTest, RegisteredClassesAreAcceptedAndValidated)
{
    const Value widget(Dict{{"$class", "TestArchiveWidget"}, {"size", 3}});
    const QByteArray data = archive::archivedDataWithRootObject(Array{widget});
    QString error;
    // The class must still be unknown here, so no other test in this program may register the same
    // name.
    EXPECT_FALSE(archive::isArchiveClassRegistered("TestArchiveWidget"));
    // Writing the unknown class worked, but reading it back does not: the check for known classes
    // takes effect on reading.
    EXPECT_FALSE(archive::unarchiveObjectWithData(data, &error));

    // The check receives the object's dictionary and answers whether to accept it. A missing size,
    // one of another kind, 0 and negative numbers all fail.
    archive::registerArchiveClass("TestArchiveWidget", [](const Dict& d, QString* why) {
        if (platform::dictGet(d, "size").isInteger() && platform::dictGet(d, "size").longLongValue() > 0)
            return true;
        // The caller may not want a reason, so the pointer is tested before it is written to.
        if (why)
            *why = QStringLiteral("\"size\" must be a positive integer");
        return false;
    });
    EXPECT_TRUE(archive::isArchiveClassRegistered("TestArchiveWidget"));
    EXPECT_TRUE(archive::isArchiveClassRegistered("NSBezierPath"));
    // The same bytes that were refused above are now accepted; only the registration has changed.
    const auto back = archive::unarchiveObjectWithData(data, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, Value(Array{widget}));

    const QByteArray bad = archive::archivedDataWithRootObject(Dict{{"w", Dict{{"$class", "TestArchiveWidget"}, {"size", -1}}}});
    EXPECT_FALSE(archive::unarchiveObjectWithData(bad, &error));
    // The check supplies just the middle of the message. The reader puts the class name in front
    // and the place in the tree behind.
    EXPECT_TRUE(error.contains("invalid TestArchiveWidget: \"size\" must be a positive integer (at /w)"))
        << error.toStdString();
}

TEST(ArchiveTest, DecodeBezierPathRefusesOtherValues)
{
    QString error;
    // Three different grounds: no value at all, an object of another class, and a path with one
    // coordinate where its elements need 14.
    EXPECT_FALSE(archive::decodeBezierPath(Value(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(archive::decodeBezierPath(Value(Dict{{"$class", "NSColor"}}), &error));
    EXPECT_FALSE(archive::decodeBezierPath(bezierWith("points", Array{1.0}), &error));
    EXPECT_TRUE(error.contains("coordinates")) << error.toStdString();
}

TEST(ArchiveTest, ColoursRoundTripAsRGBAndRefuseComponentsOutsideZeroToOne)
{
    const QColor orange = QColor::fromRgbF(1.0f, 128.0f / 255.0f, 0.0f, 0.5f);
    const Value encoded = archive::encodeColor(orange);
    EXPECT_EQ(encoded["$class"].toString(), QStringLiteral("NSColor"));
    EXPECT_DOUBLE_EQ(encoded["red"].doubleValue(), 1.0);
    // The green of 128/255 falls exactly on a 16-bit step (32896 of 65535), so a tight tolerance
    // works. The alpha of 0.5 does not: the nearest step is 32768/65535, about 0.0000076 too high,
    // hence the wider one below.
    EXPECT_NEAR(encoded["green"].doubleValue(), 128.0 / 255.0, 1e-7);
    EXPECT_NEAR(encoded["alpha"].doubleValue(), 0.5, 1e-4); // QColor keeps 16 bits a component

    // Through a whole archive, next to a path.
    const QByteArray data = archive::archivedDataWithRootObject(
        Dict{{"fillColor", encoded}, {"path", archive::encodeBezierPath(samplePath())}});
    QString error;
    const auto back = archive::unarchiveObjectWithData(data, &error);
    ASSERT_TRUE(back) << error.toStdString();
    const auto color = archive::decodeColor((*back)["fillColor"], &error);
    ASSERT_TRUE(color);
    // Compares 8 bits a component, coarse enough to absorb the 16-bit rounding on the way through
    // the archive.
    EXPECT_EQ(color->rgba(), orange.rgba());

    // Other colour models are written as their RGB form.
    const auto fromHsv = archive::decodeColor(archive::encodeColor(QColor::fromHsv(0, 255, 255)));
    ASSERT_TRUE(fromHsv);
    EXPECT_EQ(fromHsv->rgb(), qRgb(255, 0, 0));

    // Each colour breaks one rule while its other components stay valid. The boolean shows that
    // true is not taken as 1, and the string that "1" is not converted.
    struct Bad {
        const char* what;
        Value value;
    } bad[] = {
        {"red above 1", Dict{{"$class", "NSColor"}, {"red", 1.5}, {"green", 0.0}, {"blue", 0.0}, {"alpha", 1.0}}},
        {"negative alpha", Dict{{"$class", "NSColor"}, {"red", 0.0}, {"green", 0.0}, {"blue", 0.0}, {"alpha", -0.1}}},
        {"not a number", Dict{{"$class", "NSColor"}, {"red", "1"}, {"green", 0.0}, {"blue", 0.0}, {"alpha", 1.0}}},
        {"boolean", Dict{{"$class", "NSColor"}, {"red", true}, {"green", 0.0}, {"blue", 0.0}, {"alpha", 1.0}}},
        {"NaN", Dict{{"$class", "NSColor"}, {"red", std::numeric_limits<double>::quiet_NaN()}, {"green", 0.0},
                     {"blue", 0.0}, {"alpha", 1.0}}},
        {"a path", archive::encodeBezierPath(samplePath())},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_FALSE(archive::decodeColor(b.value, &error));
        // The path is refused as a colour but is a valid object in itself, so only entries of
        // class NSColor must also fail the general check.
        if (b.value["$class"].toString() == QLatin1String("NSColor")) {
            EXPECT_FALSE(archive::validateArchivedObjects(Array{b.value}));
        }
    }
}

// Objects are checked while the archive is read: whatever mix of valid and
// refused objects, shared ones and damage it holds, the answer and its
// reason are those of a whole decode and a walk over it.
TEST(ArchiveTest, CheckingWhileReadingAnswersAsAWalkAfterTheDecode)
{
    using namespace plisttest;
    // Used whole and cut short by 3 bytes, so the same path is seen once accepted and once
    // damaged.
    const QByteArray path = archiveOf(archive::encodeBezierPath(samplePath()));
    const Value badColour(Dict{{"$class", "NSColor"}, {"red", 2.0}});
    const Value font(Dict{{"$class", "NSFont"}});
    // Objects met first in the file but last in key order: {"b": NSFont,
    // "a": {"$class": 5}} with its keys written "b" first.
    const QByteArray keyOrder = makeBplist({dictObject({1, 2}, {3, 4}), asciiObject("b"), asciiObject("a"),
                                            dictObject({5}, {6}), dictObject({5}, {7}), asciiObject("$class"),
                                            asciiObject("NSFont"), intObject(5)},
                                           0);
    // A refused object, then a reference to an object the file lacks.
    const QByteArray refusedThenDamaged =
        makeBplist({arrayObject({1, 9}), dictObject({2}, {3}), asciiObject("$class"), asciiObject("NSFont")}, 0);
    // A refused object held twice, and a UID inside a valid class's fields.
    const QByteArray sharedRefused = makeBplist({arrayObject({1, 1}), dictObject({2}, {3}), asciiObject("$class"),
                                                 asciiObject("NSFont")},
                                                0);
    // The class NSFont is unknown and the field "x" holds a UID, so there are two grounds for
    // refusal, and the reader has to pick the one the reference picks.
    const QByteArray uidInside = makeBplist({dictObject({1, 2}, {3, 4}), asciiObject("$class"), asciiObject("x"),
                                             asciiObject("NSFont"), QByteArray("\x80\x01", 2)},
                                            0);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // In keyOrder the font under "b" comes before the bad class under "a" in the file, yet the
    // reason must be the one for "a", first in key order. In refusedThenDamaged the array refers
    // to object 9 of a file with four objects; that damage outranks the refused font met before
    // it.
    const std::vector<Case> cases = {
        {"valid paths, shared and not", archiveOf(Array{Dict{{"p", archive::encodeBezierPath(samplePath())}},
                                                        archive::encodeBezierPath(samplePath()), 1})},
        {"a path alone", path},
        {"a path with damage past it", path.left(path.size() - 3)},
        {"two refused objects, the later in key order first in the file", keyOrder},
        {"refused objects at two depths", archiveOf(Dict{{"a", Dict{{"deep", Array{1, badColour}}}}, {"b", font}})},
        {"a refused object before damage", refusedThenDamaged},
        {"a refused object held twice", sharedRefused},
        {"a keyed archive holding a refused object", archiveOf(Dict{{"$top", Dict{}}, {"x", font}})},
        {"a refused object in a keyed archive's objects",
         archiveOf(Dict{{"$objects", Array{badColour}}, {"$archiver", "other"}})},
        {"a reference dictionary", archiveOf(Array{Dict{{"CF$UID", 3}}})},
        {"a reference among other keys", archiveOf(Array{Dict{{"CF$UID", 3}, {"more", 1}}})},
        {"a UID object", makeBplist({arrayObject({1}), QByteArray("\x80\x01", 2)}, 0)},
        {"a UID in an unknown class", uidInside},
        {"an invalid path inside a valid colour's unknown field",
         archiveOf(Dict{{"$class", "NSColor"}, {"red", 1.0}, {"green", 1.0}, {"blue", 1.0}, {"alpha", 1.0},
                        {"extra", Dict{{"$class", "NSBezierPath"}}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString expectedError;
        // The reference defines what is right, so no expected messages are listed here; a changed
        // wording has to be changed in the helper as well.
        const std::optional<Value> expected = unarchiveByWholeWalk(c.bytes, &expectedError);
        QString error;
        const std::optional<Value> value = archive::unarchiveObjectWithData(c.bytes, &error);
        // Stops the test on disagreement, because the next step dereferences both results.
        ASSERT_EQ(value.has_value(), expected.has_value()) << error.toStdString();
        if (expected)
            plisttest::expectIdentical(*value, *expected);
        else {
            // The full text must match, including the place, so reporting a different refused
            // object fails even when both readers refuse.
            EXPECT_EQ(error, expectedError);
        }
    }
}
