// Whether a picture or movie file handed over by the user (a drop, an
// import) can be shown, before anything is made of it or copied into the
// document's folder; and if not, why, in a sentence the user is shown.
#pragma once

#include <QString>

#include <memory>

class GVGLTexImage;

enum class MediaFileRead {
    // Pictures: only the header (the declared size); for many files. A
    // picture that cannot be decoded passes.
    Header,
    // Pictures: all of the data decoded, as a texture would decode it
    // (a JPEG at an eighth of its sides: the texture decodes it in full),
    // or, given a place for it, the picture's mipmapped texture made.
    Whole,
};

// Empty when the file at the path can be shown as a picture (movie false)
// or as a movie with pictures (movie true); else why not, naming the file:
// what the path is instead of a regular file or what the system said (links
// are followed), that it is too large or (read whole) no picture this
// program reads, or the movie reader's reason. Given a place for it, a
// picture read whole is read by making its mipmapped texture, which is
// left there for the document to take (GVGLManager::HandedOnTexture)
// rather than decode the file again; none when only the renderer failed.
QString WhyMediaFileCannotBeShown(const QString& path, bool movie, MediaFileRead read = MediaFileRead::Header,
                                  std::unique_ptr<GVGLTexImage>* texture = nullptr);
