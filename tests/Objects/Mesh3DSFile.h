// Small 3DS model files written with lib3ds in the tests: meshes, each
// with an object node of its name, and materials given by diffuse colour.
#pragma once

#include <QFile>
#include <QString>

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace meshtest {

// Turns plain vectors and strings into a 3DS file on disk. A caller fills the structs by hand or
// through Quad3DS, then passes them to Write3DSFile, which copies everything into lib3ds objects
// and saves them. Faces refer to materials by name and to points by index into their own mesh;
// neither reference is checked.
struct Mesh3DS {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<uint16_t, 3>> faces;
    std::string material; // empty: none
};

struct Material3DS {
    std::string name;
    std::array<float, 4> diffuse;
    std::string texture = {}; // empty: none
};

// A quad in the z = z0 plane spanning x0..x1, y0..y1 (two triangles,
// counter-clockwise seen from +z).
inline Mesh3DS Quad3DS(const std::string& name, float x0, float x1, float y0, float y1, float z0 = 0.0f,
                       const std::string& material = {})
{
    // The winding holds for x0 < x1 and y0 < y1: with 0..1 on both axes, face {0, 1, 2} has edges
    // (1,0,0) and (0,1,0), whose cross product is (0,0,1). Reversing one range turns both
    // triangles to face -z.
    return {name, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {{0, 1, 2}, {0, 2, 3}}, material};
}

inline bool Write3DSFile(const QString& path, const std::vector<Mesh3DS>& meshes,
                         const std::vector<Material3DS>& materials)
{
    Lib3dsFile* file = lib3ds_file_new();
    for (const Material3DS& m : materials) {
        Lib3dsMaterial* material = lib3ds_material_new();
        // Longer names are cut; the copy stops one byte short so that the zero lib3ds allocated
        // there still ends the string.
        std::strncpy(material->name, m.name.c_str(), sizeof material->name - 1);
        std::memcpy(material->diffuse, m.diffuse.data(), sizeof material->diffuse);
        std::memcpy(material->ambient, m.diffuse.data(), sizeof material->ambient);
        std::strncpy(material->texture1_map.name, m.texture.c_str(), sizeof material->texture1_map.name - 1);
        // From here the file owns the material, and lib3ds_file_free releases it.
        lib3ds_file_insert_material(file, material);
    }
    for (const Mesh3DS& m : meshes) {
        Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
        // Allocates pointL, so it must precede the loop that fills it.
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(m.points.size()));
        for (size_t i = 0; i < m.points.size(); ++i)
            for (int k = 0; k < 3; ++k)
                mesh->pointL[i].pos[k] = m.points[i][static_cast<size_t>(k)];
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(m.faces.size()));
        for (size_t f = 0; f < m.faces.size(); ++f) {
            for (int k = 0; k < 3; ++k)
                mesh->faceL[f].points[k] = m.faces[f][static_cast<size_t>(k)];
            std::strncpy(mesh->faceL[f].material, m.material.c_str(), sizeof mesh->faceL[f].material - 1);
        }
        lib3ds_file_insert_mesh(file, mesh);
        // The node refers to its mesh by name alone, so both take m.name.
        Lib3dsNode* node = lib3ds_node_new_object();
        std::strncpy(node->name, m.name.c_str(), sizeof node->name - 1);
        node->parent_id = LIB3DS_NO_PARENT;
        lib3ds_file_insert_node(file, node);
    }
    // The result is kept so that the file is freed after a failed save too.
    const bool ok = lib3ds_file_save(file, QFile::encodeName(path).constData());
    lib3ds_file_free(file);
    return ok;
}

} // namespace meshtest
