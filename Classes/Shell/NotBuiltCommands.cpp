#include "Classes/Shell/NotBuiltCommands.h"

#include "Classes/Document/ANMenuTags.h"

namespace notbuilt {

namespace {
int gAllBuiltForTests = 0;
} // namespace

AllBuiltForTests::AllBuiltForTests()
{
    ++gAllBuiltForTests;
}

AllBuiltForTests::~AllBuiltForTests()
{
    --gAllBuiltForTests;
}

const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {ANMenuTags::kTagOpenMediaFolder, ANMenuTags::kTagOpenMediaFolder,
         "the media-folder opener (Open Media Folder)"},
        {ANMenuTags::kTagNoObjectFirst, ANMenuTags::kTagNoObjectLast, "nothing (no such object)"},
    };
    return table;
}

bool isNotBuilt(int tag)
{
    if (gAllBuiltForTests > 0)
        return false;
    for (const Command& c : commands())
        if (tag >= c.firstTag && tag <= c.lastTag)
            return true;
    return false;
}

QString missingPart(int tag)
{
    for (const Command& c : commands())
        if (tag >= c.firstTag && tag <= c.lastTag)
            return QString::fromLatin1(c.missing);
    return QString();
}

} // namespace notbuilt
