// What reading a document came to. The document controller answers it
// and never tells the user itself; the file commands of the shell turn it
// into the alert the user sees.
#pragma once

#include <QString>

#include <vector>

// A media file of a document that was not loaded (the document keeps its
// path and saves it back).
struct ANMediaLeftOut {
    enum Reason {
        // The document's pictures would decode into more than its budget
        // (ANDocumentBudget).
        OverBudget,
        // A named pipe, a socket, a device or a folder.
        NotAFile,
    };
    QString path;
    Reason reason = OverBudget;
    bool operator==(const ANMediaLeftOut& o) const { return path == o.path && reason == o.reason; }
};

struct ANOpenResult {
    enum Kind {
        // The document is open.
        Opened,
        // The file is missing, unreadable or not a property-list dictionary,
        // or a part of it cannot be decoded.
        NotADocument,
        // The file is there but the user may not read it.
        NoPermission,
        // No usable "fileVersion".
        NoVersion,
        // Written by a newer version (version holds it).
        NewerVersion,
        // Building it would take more memory or time than a document may
        // (ANDocumentBudget); nothing changed.
        TooLarge,
        // No sprite tree could be built; the document was emptied.
        NoTree,
        // The user stopped the load; the document was emptied.
        Aborted,
        // Another document is being loaded; nothing changed.
        Busy,
    };

    Kind kind = Opened;
    // The file's "fileVersion" when one was read.
    int version = 0;
    // What was wrong, for the log (empty when nothing was).
    QString detail;
    // Why the file could not be read as a document, in a sentence the user
    // is shown after the alert's message: the system's reason or what the
    // path names instead of a file, or what the reader found in its bytes.
    // Empty when the alert says it all.
    QString reason;
    // Of an opened document: items kept but not shown because their kind
    // of object cannot be built here (the user is told once).
    int unavailableObjects = 0;
    // Of an opened document: media files it names that were not loaded, in
    // the order they were met (the user is told once).
    std::vector<ANMediaLeftOut> mediaLeftOut;

    bool ok() const { return kind == Opened; }
    // Whether the user is told (the emptied and busy cases are silent).
    bool needsAlert() const
    {
        return kind == NotADocument || kind == NoPermission || kind == NoVersion || kind == NewerVersion || kind == TooLarge;
    }
};
