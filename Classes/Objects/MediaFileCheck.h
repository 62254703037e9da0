// Whether a picture or movie file handed over by the user (a drop, an
// import) can be shown, before anything is made of it or copied into the
// document's folder; and if not, why, in a sentence the user is shown.
#pragma once

#include <QString>

namespace platform::picture {
struct StoredPicture;
}

enum class MediaFileRead {
    // Pictures: only the header (the declared size); for many files. A
    // picture that cannot be decoded passes.
    Header,
    // Pictures: all of the data decoded, as a texture would decode it
    // (a JPEG at an eighth of its sides: the texture decodes it in full),
    // or, given a place for it, decoded in full once and kept there for
    // the texture.
    Whole,
};

// Empty when the file at the path can be shown as a picture (movie false)
// or as a movie with pictures (movie true); else why not, naming the file:
// what the path is instead of a regular file or what the system said (links
// are followed), that it is too large or (read whole) no picture this
// program reads, or the movie reader's reason. A picture read whole that
// can be shown is left in *decoded (when given) as its file stores it,
// for the texture to take (GVGLManager::HandedOnPicture) rather than
// decode the file again.
QString WhyMediaFileCannotBeShown(const QString& path, bool movie, MediaFileRead read = MediaFileRead::Header,
                                  platform::picture::StoredPicture* decoded = nullptr);
