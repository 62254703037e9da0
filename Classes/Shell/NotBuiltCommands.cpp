#include "Classes/Shell/NotBuiltCommands.h"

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
        {2010, 2010, "the media-folder opener (Open Media Folder)"},
        {4009, 4010, "nothing (no such object)"},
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
