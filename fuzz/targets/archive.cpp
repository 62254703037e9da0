// Archived data: the binary property list plus the "$class" objects.
#include "fuzz/FuzzTarget.h"

#include "Platform/Archive.h"
#include "Platform/BezierPath.h"

#include <QPointF>

std::vector<fuzz::Seed> fuzz::seeds()
{
    namespace archive = platform::archive;
    platform::BezierPath path;
    path.moveToPoint(QPointF(0, 0));
    path.lineToPoint(QPointF(10, 0));
    path.curveToPoint(QPointF(5, 8), QPointF(10, 4), QPointF(7, 9));
    path.closePath();
    const platform::Value curve = archive::encodeBezierPath(path);
    std::vector<Seed> out{
        {QStringLiteral("bezier.archive"), archive::archivedDataWithRootObject(curve)},
        {QStringLiteral("tree.archive"),
         archive::archivedDataWithRootObject(platform::Dict{
             {"subItems", platform::Array{platform::Dict{{"name", "a"}, {"curve", curve}}, platform::Dict{{"name", "b"}}}},
             {"$classless", 1}})},
    };
    for (Seed& seed : sampleSeeds(QStringLiteral(".archive"),
                                  [](const platform::Value& v) { return archive::archivedDataWithRootObject(v); }))
        out.push_back(std::move(seed));
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    namespace archive = platform::archive;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<platform::Value> value = archive::unarchiveObjectWithData(bytes, &error);
    if (!value) {
        if (error.isEmpty())
            fail("refused without a reason");
        return false;
    }
    if (!archive::validateArchivedObjects(*value))
        fail("an object read does not validate");
    if (value->isDict() && (*value)[archive::kClassKey].toString() == archive::kBezierPathClass) {
        const auto path = archive::decodeBezierPath(*value);
        if (!path)
            fail("a validated path does not decode");
    }
    const QByteArray again = archive::archivedDataWithRootObject(*value);
    if (again.isEmpty() || !archive::unarchiveObjectWithData(again))
        fail("an archive read cannot be written and read again");
    return true;
}
