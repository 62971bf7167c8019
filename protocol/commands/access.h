#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <QByteArrayList>
#include <sys/stat.h>

#include "protocol/commands/fd.h"

// Who may reach which path through the sharing server, and the opening of
// what a request names.
//
// Requests from this computer itself (the owner's own user on 127.0.0.1,
// see TQServer) reach everything below the drive path. Requests from other
// members reach only the boxes whose publish flag is set, and the
// receive-only box for exactly what data multicast needs (create a file or
// folder, put a file, check existence, ask the file type, delete and rename
// inside it); nothing reads that box's contents. In client software, where
// the drive path is empty, only the receive-only box is reachable from other
// members. Nobody removes or renames the drive folder, the system folder or
// the receive-only box over the wire.
//
// What is checked is what is opened: resolve() walks the path one component
// at a time from a descriptor of the drive (or of the receive-only box),
// opening each component without following links, and follows a symbolic
// link itself by reading it and walking its text from the descriptors it
// already holds (".." in a link steps back along them, never above the
// start; an absolute link must lead below the drive path). The box a
// request reaches is therefore the folder the walk really entered, whatever
// another process swaps in on the way, and handlers work on the
// descriptors the walk hands them, never on the path again. A link inside
// a box that leads outside the drive path, or into an area the peer may
// not reach, is refused like a missing path (error 3). Operations that act
// on an entry itself (delete, rename, existence, type, link target, placing
// an alias) follow links only up to the folder that holds the entry, so
// that such a link can still be seen and removed; the others follow it.
class TQAccessRules
{
public:
    enum class Operation {
        List,       // folder listing (3), search (11)
        Read,       // get (1), copy list (5), property (4), lock (16), alias source (12)
        Write,      // put (2)
        Create,     // create (6)
        Probe,      // check existence (7), file type (10)
        Volume,     // file system (18), disk capacity (19): a probe that may name the drive itself
        Delete,     // delete (8)
        Rename,     // rename (9), old and new path
        PlaceAlias, // where an alias is made (12)
        LinkInfo,   // link target (15), the alias itself
    };

    struct Context
    {
        QString drivePath;   // zuvoDrivePath
        QString recvBoxPath; // the receive-only box
        bool fromSelf = false;
        // True when the box of that name is in the catalogue and published.
        std::function<bool(const QString &box)> isPublished;
    };

    // The name of the folder at the top of the drive that holds the box
    // catalogue and the other files of this software.
    static QString systemFolderName();

    struct Result
    {
        quint8 error = 0;       // 0 allowed; otherwise the code to answer (3, or 4 for a protected folder)
        bool hidden = false;    // refused, but inside the drive (a listing answers empty)
        bool driveTop = false;  // the path is the top of the drive path itself
        QString fullPath;       // the local path as the request spelled it (for logs and names)
        bool allowed() const { return error == 0; }

        // What the walk opened, when allowed. dir is the folder that holds
        // the entry and name its name there; entry is the entry itself
        // (O_PATH, a link when the operation works on links), invalid when
        // nothing is there. When folders on the way are missing, dir is
        // the deepest one that exists and missing names the rest, the last
        // of them being name. At the top of the walk (the drive itself) dir
        // is invalid and name empty.
        TQFd dir;
        QByteArray name;
        QByteArrayList missing;
        TQFd entry;
        struct stat st{};
        // Where the entry really is, relative to the drive path ("/Pub/a.txt"),
        // or the full path for this computer; what links were followed to.
        QString relative;
        bool exists() const { return entry.valid(); }
        bool isDir() const { return exists() && S_ISDIR(st.st_mode); }
        bool isLink() const { return exists() && S_ISLNK(st.st_mode); }
        // The request's own last component is an alias (a symbolic link)
        // that the walk followed: entry is its target. Links earlier in
        // the path leave it false.
        bool throughLink = false;
        // Opens the entry for reading or writing (flags of open(2)), never
        // through a link: a folder from its own descriptor, anything else
        // by its name in dir, checked to be the very file the walk saw.
        // -1 with errno set on failure.
        int open(int flags) const;
    };

    // The full local path of a wire path, as makeFullPath builds it: NUL
    // characters dropped, "\" turned into "/", joined to the drive path.
    // Empty with ok false when a component is "..".
    static QString fullPath(const QString &drivePath, const QString &wirePath, bool *ok);

    static Result resolve(const Context &context, const QString &wirePath, Operation op);
    // The same for a path that is already a full local path.
    static Result check(const Context &context, const QString &fullPath, Operation op);

    // May the peer reach this local path (already resolved or not) for op?
    // Used for the target of an alias and for search results.
    static bool reachable(const Context &context, const QString &localPath, Operation op);

    // The path with every symbolic link resolved; a path that does not
    // exist (yet) is resolved up to its deepest existing folder and the rest
    // appended. Empty when it cannot be resolved (a dangling link on the way
    // and follow set, or a link loop).
    static QString resolvedPath(const QString &path, bool followLast);

    // The context of the running process: drive path, receive-only box,
    // box catalogue and whether the peer is this computer.
    static Context contextFor(bool fromSelf);
};
