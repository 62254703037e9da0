#include "Classes/Shell/InertCommands.h"

#include "Classes/Document/ANMenuTags.h"

namespace inertcommands {

const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {ANMenuTags::kTagOpenMediaFolder, ANMenuTags::kTagOpenMediaFolder, "an action (Open Media Folder)"},
        {ANMenuTags::kTagNoObjectFirst, ANMenuTags::kTagNoObjectLast, "an object to make"},
    };
    return table;
}

bool isInert(int tag)
{
    for (const Command& c : commands())
        if (tag >= c.firstTag && tag <= c.lastTag)
            return true;
    return false;
}

QString reason(int tag)
{
    for (const Command& c : commands())
        if (tag >= c.firstTag && tag <= c.lastTag)
            return QString::fromLatin1(c.why);
    return QString();
}

} // namespace inertcommands
