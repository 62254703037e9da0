// The media registry: sharing by use count, letter case, in-use tests,
// used-file lists, reloading, and the clean-up of the document folder.
#include "tests/Document/GVGLManagerTestSupport.h"

#include "Classes/Objects/GVGLTexImage.h"

#include <QFileInfo>

using namespace doctest;

namespace {

// A time-based texture that keeps the three values a reload must keep.
class TestMovie : public GVGLTexture {
public:
    void SetStartAt(float s) override { mStart = s; }
    void SetAutoRepeat(bool r) override { mRepeat = r; }
    void SetDontRestartWhenLoop(bool d) override { mDont = d; }
    float mStartAt() const override { return mStart; }
    bool mAutoRepeat() const override { return mRepeat; }
    bool mDontRestartWhenLoop() const override { return mDont; }
    // Public so that a test can set them directly and the reload stub below can clear them. The
    // defaults 0, false and false are also what that stub resets them to.
    float mStart = 0;
    bool mRepeat = false;
    bool mDont = false;
};

} // namespace

// Runs the manager on real files in a scratch folder but with stub texture makers, so no picture
// or movie is decoded. The stubs note each path they are asked for in mMade and each reload in
// mReloads, which lets a test see how the registry resolved a name.
class GVGLManagerMediaTest : public DocFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since it makes mDoc and mFolder. The document must then
        // count as open, because a relative media name resolves against the document's folder and
        // gives an empty path without one.
        DocFixture::SetUp();
        openDocumentState();
        GVGLManager::TextureFactories factories;
        factories.image = [this](int target, const QString& path) -> std::unique_ptr<GVGLTexImage> {
            // Noted before the existence check, so a failed request leaves its path in mMade too.
            // The null result then plays the part of a texture that could not be made.
            mMade << path;
            if (!QFileInfo::exists(path))
                return nullptr;
            return std::make_unique<GVGLTexImage>();
        };
        factories.movie = [this](const QString& path, bool) -> std::unique_ptr<GVGLTexture> {
            mMade << path;
            return QFileInfo::exists(path) ? std::make_unique<TestMovie>() : nullptr;
        };
        // Resets the three values as a freshly loaded movie would have them, so a test that finds
        // the old values afterwards knows that ReloadTexture put them back. The cast holds because
        // the movie factory above makes nothing but TestMovie objects.
        factories.reloadMovie = [this](GVGLTexture* movie, const QString&) {
            auto* m = static_cast<TestMovie*>(movie);
            m->mStart = 0;
            m->mRepeat = false;
            m->mDont = false;
            ++mReloads;
            return true;
        };
        // The factories hold this fixture's address. That is sound because TearDown destroys mDoc
        // while the fixture and its lists still exist.
        mDoc->setTextureFactories(factories);
    }
    // Writes a small file into the document folder and returns its absolute path. The name may
    // contain subfolders, as in "Dir/Image.JPG"; missing ones are made first, as the write needs
    // them.
    QString put(const QString& name, const QByteArray& bytes = "x")
    {
        const QString path = mFolder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    bool exists(const QString& name) const
    {
        const QFileInfo info(mFolder + QLatin1Char('/') + name);
        // QFileInfo::exists follows a link and is false when the target is gone. The second test
        // makes a dangling link count as present, so a clean-up that left the link behind would be
        // noticed.
        return info.exists() || info.isSymLink();
    }
    QStringList mMade;
    int mReloads = 0;
};

TEST_F(GVGLManagerMediaTest, ImagesAreSharedPerPathAndTargetWhateverTheLetterCase)
{
    put("Photo.png");
    GVGLTexImage* a = mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, "Photo.png");
    ASSERT_NE(a, nullptr);
    GVGLTexImage* b = mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, "PHOTO.PNG");
    EXPECT_EQ(a, b);
    // The same file under another target needs a texture of its own, so the target is part of the
    // registry's key along with the path.
    GVGLTexImage* rect = mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTextureRectangle, "photo.png");
    EXPECT_NE(rect, a);
    // Two entries were added, one per target, so size minus 2 is both the earlier size and the
    // index of the first new entry. With an empty registry at the start the size is now 2 and base
    // is 0.
    const size_t base = mDoc->mAllImagesArray().size() - 2;
    // The requests for "Photo.png" and "PHOTO.PNG" share this entry, which gives 2. The rectangle
    // texture is counted in its own entry.
    EXPECT_EQ(mDoc->mAllImagesArray()[base].retainCount, 2);
    // The relative path was made absolute for the texture; the missing
    // spelling found the file by letter case.
    EXPECT_EQ(mMade.back(), mFolder + QStringLiteral("/Photo.png"));
    EXPECT_TRUE(mDoc->IsImageFileInUse("photo.PNG"));
    EXPECT_TRUE(mDoc->IsMediaFileInUse("PHOTO.png"));
    EXPECT_TRUE(mDoc->mAllMediaFilesImportedByAnimora().contains("Photo.png"));

    mDoc->AllImagesArrayDeleteImage(a);
    // One use of the 2D texture is left here, and the rectangle texture names the same file as
    // well. The file becomes unused when the two releases below have removed both entries.
    EXPECT_TRUE(mDoc->IsImageFileInUse("photo.png"));
    mDoc->AllImagesArrayDeleteImage(a);
    mDoc->AllImagesArrayDeleteImage(rect);
    EXPECT_FALSE(mDoc->IsImageFileInUse("photo.png"));
    EXPECT_EQ(mDoc->mAllImagesArray().size(), base);
    // Unregistered and null textures are ignored.
    mDoc->AllImagesArrayDeleteImage(nullptr);
    // This texture lives on the stack and was never registered. Releasing it must neither delete
    // it nor take a use from another entry.
    GVGLTexImage stray;
    mDoc->AllImagesArrayDeleteImage(&stray);
    EXPECT_EQ(mDoc->mAllImagesArray().size(), base);
}

TEST_F(GVGLManagerMediaTest, AFailedTextureRegistersNothing)
{
    const size_t before = mDoc->mAllImagesArray().size();
    // No such file is in the folder, so the image factory returns null. The request has to pass
    // that on without leaving an entry or an imported name behind.
    EXPECT_EQ(mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, "missing.png"), nullptr);
    EXPECT_EQ(mDoc->mAllImagesArray().size(), before);
    EXPECT_FALSE(mDoc->mAllMediaFilesImportedByAnimora().contains("missing.png"));
    // An empty or null name counts as no file, so it must not match an entry.
    EXPECT_FALSE(mDoc->IsMediaFileInUse(""));
    EXPECT_FALSE(mDoc->IsMediaFileInUse(QString()));
}

TEST_F(GVGLManagerMediaTest, ReflectionNamedPicturesAreTheSharedReflectionMap)
{
    if (mDoc->mReflectionTexturePath().isEmpty())
        ANIMORA_NO_GL("no GL context: no reflection map");
    // The request makes the map: asked for before the map is read.
    GVGLTexImage* named =
        mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, "/somewhere/reflection_map_default.jpg");
    // Needed beside the comparison below, which would also hold if both pointers were null.
    EXPECT_NE(named, nullptr);
    EXPECT_EQ(named, mDoc->mReflectionMapObj());
}

TEST_F(GVGLManagerMediaTest, MoviesAreSharedAndReloadKeepsTheirTiming)
{
    put("Clip.mov");
    GVGLTexture* m = mDoc->AllMoviesArrayGetMovieObjectForPath("clip.MOV");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mDoc->AllMoviesArrayGetMovieObjectForPath("CLIP.mov"), m);
    // Both spellings led to one movie, so its entry, the last in the list, has two uses.
    EXPECT_EQ(mDoc->mAllMoviesArray().back().retainCount, 2);
    auto* movie = static_cast<TestMovie*>(m);
    // Each value differs from what the reload stub resets to, so a value that was not restored
    // shows up below.
    movie->mStart = 2.5f;
    movie->mRepeat = true;
    movie->mDont = true;
    // The file is Clip.mov on disk and was first asked for as clip.MOV; the reload must still find
    // the movie by this third spelling.
    mDoc->ReloadTexture(mFolder + QStringLiteral("/clip.mov"));
    // One reload, although the movie has two uses: reloading goes by movie and not by user.
    EXPECT_EQ(mReloads, 1);
    EXPECT_FLOAT_EQ(movie->mStart, 2.5f);
    EXPECT_TRUE(movie->mRepeat);
    EXPECT_TRUE(movie->mDont);
    mDoc->AllMoviesArrayDeleteMovie(m);
    mDoc->AllMoviesArrayDeleteMovie(m);
    EXPECT_FALSE(mDoc->IsMovieFileInUse("clip.mov"));
}

TEST_F(GVGLManagerMediaTest, SoundsAndHighResolutionMoviesCountOnlyDirectlyInTheFolder)
{
    // Neither path lies directly in the document folder: this one is a level too deep and the next
    // is somewhere else. Both calls must leave their lists empty.
    mDoc->AddSongPath(mFolder + QStringLiteral("/sub/song.aif"));
    mDoc->AddHRMoviePath(QStringLiteral("/elsewhere/hr.mov"));
    EXPECT_TRUE(mDoc->mAllSongsArray().isEmpty());
    EXPECT_TRUE(mDoc->mAllHRMoviesArray().isEmpty());
    mDoc->AddSongPath(mFolder + QStringLiteral("/song.aif"));
    mDoc->AddHRMoviePath(mFolder + QStringLiteral("/hr.mov"));
    EXPECT_TRUE(mDoc->IsSongFileInUse("SONG.aif"));
    EXPECT_TRUE(mDoc->IsMovieHRFileInUse("HR.MOV"));
    EXPECT_TRUE(mDoc->mAllMediaFilesImportedByAnimora().contains("song.aif"));
    // The folder given here differs from the one the song was added with, so the removal goes by
    // the last path component alone.
    mDoc->DeleteSongPath(QStringLiteral("/anywhere/song.aif"));
    EXPECT_FALSE(mDoc->IsSongFileInUse("song.aif"));
}

TEST_F(GVGLManagerMediaTest, ResolvingFallsBackToAUniqueCaseInsensitiveMatch)
{
    put("Dir/Image.JPG");
    // Both the folder and the file name differ in case from the disk, so the match has to work for
    // every component of the path. The result carries the spelling found on disk.
    EXPECT_EQ(mDoc->ResolveMediaPath("dir/image.jpg"), mFolder + QStringLiteral("/Dir/Image.JPG"));
    EXPECT_EQ(mDoc->ResolveMediaPath("Dir/Image.JPG"), mFolder + QStringLiteral("/Dir/Image.JPG"));
    // Dir now holds Image.JPG and image.jpg, and "dir/IMAGE.jpg" fits both when case is ignored.
    // The result is then the plain join of folder and requested name. This step needs a
    // case-sensitive file system, as otherwise the second write would replace the first file.
    put("Dir/image.jpg");
    // Two candidates: nothing is guessed.
    EXPECT_EQ(mDoc->ResolveMediaPath("dir/IMAGE.jpg"), mFolder + QStringLiteral("/dir/IMAGE.jpg"));
    // An absolute path comes back unchanged. A relative one needs the document's folder, so it
    // gives an empty string once the document is closed below.
    EXPECT_EQ(mDoc->GetAbsolutePathName("/abs/x.png"), QStringLiteral("/abs/x.png"));
    EXPECT_EQ(mDoc->GetAbsolutePathName(""), QString());
    mMain->SetDocumentState(QString(), false);
    EXPECT_EQ(mDoc->GetAbsolutePathName("rel.png"), QString());
}

TEST_F(GVGLManagerMediaTest, UsedFilesFollowTheTreeWithoutDuplicates)
{
    // Wraps the given cast fields in the nesting a tree item has: item, then spriteDict, then
    // castDict. The className is added here, so callers pass just the fields that name files.
    const auto cast = [](Dict extra) {
        extra[QStringLiteral("className")] = kCastClass;
        Dict sprite{{"castDict", Value(extra)}};
        return Dict{{"kind", Value(4)}, {"spriteDict", Value(sprite)}};
    };
    // The first texture has a picture and a high-resolution movie; the second has an empty
    // mapPath, which must add nothing to the list.
    Dict face{{"gFaceTexturesArray",
               Array{Dict{{"mapPath", Value("tex.png")}, {"movieHRPath", Value("hr.mov")}},
                     Dict{{"mapPath", Value("")}}}}};
    Dict child = cast({{"mSurfacesArray", Array{face}}, {"songPath", Value("/abs/song.aif")}});
    Dict parent = cast({{"gImagePaths", Array{Value("old.png"), Value("tex.png")}},
                        {"gMoviePaths", Array{Value("m.mov")}},
                        {"gMoviePathsHR", Array{Value("big.mov")}}});
    parent[QStringLiteral("subItems")] = Array{child};
    const Dict root = rootWith({parent});

    QStringList files;
    mDoc->GetUsedCastFiles(root, files, false);
    const QString f = mFolder + QLatin1Char('/');
    // The child's files come before the parent's own: its surface picture, then its song, whose
    // absolute path is kept. From the parent, old.png is added, tex.png is dropped because the
    // child already gave it, and m.mov follows.
    EXPECT_EQ(files, (QStringList{f + "tex.png", "/abs/song.aif", f + "old.png", f + "m.mov"}));
    QStringList withHR;
    mDoc->GetUsedCastFiles(root, withHR, true);
    // With high-resolution movies asked for, hr.mov comes right after the picture of its texture
    // and big.mov after the parent's ordinary movie. The rest keeps its order.
    EXPECT_EQ(withHR, (QStringList{f + "tex.png", f + "hr.mov", "/abs/song.aif", f + "old.png", f + "m.mov", f + "big.mov"}));
}

TEST_F(GVGLManagerMediaTest, CleanUpAfterSaveDeletesOnlyListedUnusedEntriesOfTheFolder)
{
    const QString outside = mDir.path() + QStringLiteral("/outside.txt");
    ASSERT_TRUE(testsupport::writeFile(outside, "keep me"));
    put("used.png");
    put("unused.png");
    put("unlisted.png");
    put("Show.anm");
    put("sub/deep.png");
    put("Mixed.png");
    // The link lies in the folder while its target does not. The clean-up may remove the link but
    // must not follow it, and the same goes for the folder link below.
    ASSERT_TRUE(QFile::link(outside, mFolder + QStringLiteral("/link.png")));
    const QString outsideFolder = mDir.path() + QStringLiteral("/OutsideFolder");
    ASSERT_TRUE(QDir().mkpath(outsideFolder));
    ASSERT_TRUE(testsupport::writeFile(outsideFolder + QStringLiteral("/precious.png"), "keep"));
    ASSERT_TRUE(QFile::link(outsideFolder, mFolder + QStringLiteral("/folderlink")));
    // Registered in capitals while the file and the list say "used.png", so the in-use test of the
    // clean-up must ignore case or it would delete a file still shown.
    ASSERT_NE(mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, "USED.PNG"), nullptr);
    // An absolute registration of a file in the folder keeps it too.
    ASSERT_NE(mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, mFolder + "/Mixed.png"), nullptr);
    // Besides plain unused files the list names entries that must survive: the document itself, a
    // path leading out of the folder and one in a subfolder. "unlisted.png" is left out on
    // purpose, since a file the list does not name is not the program's to delete.
    mDoc->mAllMediaFilesImportedByAnimora()
        << "used.png" << "unused.png" << "link.png" << "Show.anm" << "../outside.txt" << "sub/deep.png"
        << "Mixed.png" << "folderlink";
    mDoc->DeleteCastFilesImportedAndNotUsed(true);
    EXPECT_TRUE(exists("used.png"));
    EXPECT_FALSE(exists("unused.png"));
    EXPECT_TRUE(exists("unlisted.png"));
    EXPECT_TRUE(exists("Show.anm"));
    EXPECT_TRUE(exists("Mixed.png"));
    EXPECT_FALSE(exists("link.png"));
    EXPECT_TRUE(QFile::exists(outside)); // the link was unlinked, its target kept
    EXPECT_FALSE(exists("folderlink"));
    EXPECT_TRUE(QFile::exists(outsideFolder + QStringLiteral("/precious.png")));
    // Listed and unused, yet kept: the clean-up acts on direct entries of the document folder.
    EXPECT_TRUE(exists("sub/deep.png"));
    EXPECT_FALSE(mDoc->mAllMediaFilesImportedByAnimora().contains("unused.png"));
    // A name that was skipped stays listed, while that of a deleted file is taken off.
    EXPECT_TRUE(mDoc->mAllMediaFilesImportedByAnimora().contains("../outside.txt"));
}

TEST_F(GVGLManagerMediaTest, CleanUpAfterDontSaveDeletesTheManualImportsEvenInUse)
{
    const QString outside = mDir.path() + QStringLiteral("/target.png");
    ASSERT_TRUE(testsupport::writeFile(outside, "keep me"));
    put("manual.png");
    put("program.png");
    ASSERT_TRUE(QFile::link(outside, mFolder + QStringLiteral("/manuallink.png")));
    // Puts manual.png in use. After a save that would protect it; when the changes are dropped,
    // the manual imports go regardless.
    ASSERT_NE(mDoc->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, "manual.png"), nullptr);
    mDoc->mAllMediaFilesImportedManuallyByAnimora() << "manual.png" << "manuallink.png" << "../target.png";
    mDoc->mAllMediaFilesImportedByAnimora() << "program.png";
    mDoc->DeleteCastFilesImportedAndNotUsed(false);
    EXPECT_FALSE(exists("manual.png"));
    EXPECT_FALSE(exists("manuallink.png"));
    EXPECT_TRUE(QFile::exists(outside));
    // This file is on the other list, which this mode of the clean-up leaves alone.
    EXPECT_TRUE(exists("program.png"));
    EXPECT_EQ(mDoc->mAllMediaFilesImportedManuallyByAnimora(), QStringList{"../target.png"});

    // Without an open document nothing is touched.
    put("manual2.png");
    mDoc->mAllMediaFilesImportedManuallyByAnimora() << "manual2.png";
    mMain->SetDocumentState(QString(), false);
    mDoc->DeleteCastFilesImportedAndNotUsed(false);
    EXPECT_TRUE(exists("manual2.png"));
}

TEST_F(GVGLManagerMediaTest, MediaKindsRankImagesCompositionsSoundsMovies)
{
    // An extension that is not recognised ranks 0, the same as a picture.
    const struct {
        const char* path;
        int rank;
    } cases[] = {{"b.png", 0}, {"x.unknown", 0}, {"e.qtz", 1}, {"a.aif", 2}, {"c.mov", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(mDoc->MediaKindRank(QString::fromLatin1(c.path)), c.rank) << c.path;
    // The comparison the list is sorted with: by rank, ties equal.
    EXPECT_LT(mDoc->CompareMediaFilesByKind(QStringLiteral("b.png"), QStringLiteral("e.qtz")), 0);
    EXPECT_GT(mDoc->CompareMediaFilesByKind(QStringLiteral("c.mov"), QStringLiteral("a.aif")), 0);
    EXPECT_EQ(mDoc->CompareMediaFilesByKind(QStringLiteral("b.png"), QStringLiteral("x.unknown")), 0);
    // The background's picture is listed, absolute; the reflection map never.
    mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value("d.jpg")}}, mDoc.get());
    // No d.jpg was ever written, so the list is built from the stored names without looking at the
    // disk.
    EXPECT_EQ(mDoc->GetMediaFilesList(false), QStringList{mFolder + QStringLiteral("/d.jpg")});
    if (!mDoc->mReflectionTexturePath().isEmpty()) {
        mBackground->SetBackgroundWithDict(Dict{{"mapPath", Value(mDoc->mReflectionTexturePath())}}, mDoc.get());
        EXPECT_TRUE(mDoc->GetMediaFilesList(false).isEmpty());
    }
}
