#include "Classes/Objects/ANMeshStore.h"

#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Objects/GeometryHelpers.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace meshstore {

namespace {

using platform::Dict;
using platform::Value;

// The record count to read, or -1 when refused. Count 0 with no data is
// absent.
long long RecordCount(const Dict& dict, const QString& dataKey, const QString& countKey, int recordBytes,
                      long long limit, const QByteArray** data, QString* why)
{
    const Value& block = platform::dictGet(dict, dataKey);
    const Value& count = platform::dictGet(dict, countKey);
    *data = nullptr;
    if (block.isNull()) {
        if (count.isNumber() && count.doubleValue() != 0.0) {
            if (why)
                *why = QStringLiteral("%1 is %2 but %3 is missing").arg(countKey).arg(count.doubleValue()).arg(dataKey);
            return -1;
        }
        return 0;
    }
    if (!block.isData()) {
        if (why)
            *why = QStringLiteral("%1 is not data").arg(dataKey);
        return -1;
    }
    *data = &block.toData();
    const long long bytes = (*data)->size();
    if (bytes % recordBytes != 0) {
        if (why)
            *why = QStringLiteral("%1 holds %2 bytes, not whole records of %3").arg(dataKey).arg(bytes).arg(recordBytes);
        return -1;
    }
    long long records = bytes / recordBytes;
    if (!count.isNull()) {
        const double n = count.isNumber() ? count.doubleValue() : -1.0;
        if (!(n >= 0.0) || n != std::floor(n) || n > static_cast<double>(records)) {
            if (why)
                *why = QStringLiteral("%1 does not fit the %2 records of %3").arg(countKey).arg(records).arg(dataKey);
            return -1;
        }
        records = static_cast<long long>(n);
    }
    if (records > limit) {
        if (why)
            *why = QStringLiteral("%1 holds %2 records, more than a mesh may have").arg(dataKey).arg(records);
        return -1;
    }
    return records;
}

} // namespace

ReadStatus ReadFloatRecords(const Dict& dict, const QString& dataKey, const QString& countKey, int width,
                            std::vector<float>& out, QString* why)
{
    out.clear();
    const QByteArray* data = nullptr;
    const long long n = RecordCount(dict, dataKey, countKey, 4 * width, ANDocumentBudget::kMaxMeshPoints, &data, why);
    if (n < 0)
        return ReadStatus::Refused;
    if (!data)
        return ReadStatus::Absent;
    out.resize(static_cast<size_t>(n) * static_cast<size_t>(width));
    const uchar* p = reinterpret_cast<const uchar*>(data->constData());
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t bits = qFromLittleEndian<uint32_t>(p + 4 * i);
        float f;
        std::memcpy(&f, &bits, 4);
        if (!std::isfinite(f)) {
            out.clear();
            if (why)
                *why = QStringLiteral("%1 holds a value that is not a finite number").arg(dataKey);
            return ReadStatus::Refused;
        }
        out[i] = f;
    }
    return ReadStatus::Ok;
}

ReadStatus ReadIndexRecords(const Dict& dict, const QString& dataKey, const QString& countKey, int width,
                            std::vector<uint32_t>& out, QString* why)
{
    out.clear();
    const QByteArray* data = nullptr;
    const long long limit = ANDocumentBudget::kMaxMeshIndexes / width;
    const long long n = RecordCount(dict, dataKey, countKey, 4 * width, limit, &data, why);
    if (n < 0)
        return ReadStatus::Refused;
    if (!data)
        return ReadStatus::Absent;
    out.resize(static_cast<size_t>(n) * static_cast<size_t>(width));
    const uchar* p = reinterpret_cast<const uchar*>(data->constData());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<uint32_t>(p + 4 * i);
    return ReadStatus::Ok;
}

int KeepValidTriangles(std::vector<uint32_t>& indexes, uint32_t pointCount)
{
    const size_t whole = indexes.size() / 3;
    int dropped = indexes.size() % 3 != 0 ? 1 : 0;
    size_t kept = 0;
    for (size_t t = 0; t < whole; ++t) {
        const uint32_t a = indexes[3 * t], b = indexes[3 * t + 1], c = indexes[3 * t + 2];
        if (a >= pointCount || b >= pointCount || c >= pointCount) {
            ++dropped;
            continue;
        }
        indexes[3 * kept] = a;
        indexes[3 * kept + 1] = b;
        indexes[3 * kept + 2] = c;
        ++kept;
    }
    indexes.resize(3 * kept);
    return dropped;
}

void SmoothNormals(const std::vector<float>& points, const std::vector<uint32_t>& indexes, bool fromSecondCorner,
                   std::vector<float>& normals)
{
    normals.assign(points.size(), 0.0f);
    const size_t pointCount = points.size() / 3;
    for (size_t t = 0; t + 2 < indexes.size(); t += 3) {
        const uint32_t ia = indexes[t], ib = indexes[t + 1], ic = indexes[t + 2];
        if (ia >= pointCount || ib >= pointCount || ic >= pointCount)
            continue;
        const float* a = &points[3 * ia];
        const float* b = &points[3 * ib];
        const float* c = &points[3 * ic];
        float n[3];
        if (fromSecondCorner) {
            float cb[3], ab[3];
            SubtractVector3(cb, c, b);
            SubtractVector3(ab, a, b);
            CrossProduct3(n, cb, ab);
            NormalizeVector3(n);
        } else {
            TriangleNormal(n, a, b, c);
        }
        for (uint32_t i : {ia, ib, ic})
            for (int k = 0; k < 3; ++k)
                normals[3 * i + k] += n[k];
    }
    for (size_t i = 0; i < pointCount; ++i) {
        float* n = &normals[3 * i];
        NormalizeVector3(n);
        // Points far apart can overflow the cross product: no direction.
        if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2]))
            n[0] = n[1] = n[2] = 0.0f;
    }
}

bool AllFinite(const std::vector<float>& values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace meshstore
