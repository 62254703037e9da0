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

namespace {

// The geometry helpers' arithmetic (the same operations in the same
// order, so the normals are the same to the bit), inline: a large mesh
// spends most of its normals in the calls.
inline void Cross(float out[3], const float a[3], const float b[3])
{
    const float x = a[1] * b[2] - b[1] * a[2];
    const float y = a[2] * b[0] - b[2] * a[0];
    const float z = a[0] * b[1] - b[0] * a[1];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// In double, so tiny vectors do not underflow to a zero length.
inline void Normalize(float v[3])
{
    const double x = v[0], y = v[1], z = v[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0 || !std::isfinite(length))
        return;
    v[0] = static_cast<float>(x / length);
    v[1] = static_cast<float>(y / length);
    v[2] = static_cast<float>(z / length);
}

} // namespace

void SmoothNormals(const std::vector<float>& points, const std::vector<uint32_t>& indexes, bool fromSecondCorner,
                   std::vector<float>& normals)
{
    normals.assign(points.size(), 0.0f);
    const size_t pointCount = points.size() / 3;
    const float* const p = points.data();
    float* const out = normals.data();
    for (size_t t = 0; t + 2 < indexes.size(); t += 3) {
        const uint32_t ia = indexes[t], ib = indexes[t + 1], ic = indexes[t + 2];
        if (ia >= pointCount || ib >= pointCount || ic >= pointCount)
            continue;
        const float* a = p + 3 * size_t(ia);
        const float* b = p + 3 * size_t(ib);
        const float* c = p + 3 * size_t(ic);
        float n[3];
        if (fromSecondCorner) {
            const float cb[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
            const float ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            Cross(n, cb, ab);
        } else {
            const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            Cross(n, ab, ac);
        }
        Normalize(n);
        for (uint32_t i : {ia, ib, ic})
            for (int k = 0; k < 3; ++k)
                out[3 * size_t(i) + k] += n[k];
    }
    for (size_t i = 0; i < pointCount; ++i) {
        float* n = out + 3 * i;
        Normalize(n);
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
