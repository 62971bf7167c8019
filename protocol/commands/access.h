#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Who may reach which path through the sharing server.
//
// Requests from this computer itself (127.0.0.1) reach everything below the
// drive path. Requests from other members reach only the boxes whose
// publish flag is set, and the receive-only box for exactly what data
// multicast needs (create a file or folder, put a file, check existence,
// ask the file type, delete and rename inside it); nothing reads that box's
// contents.
// In client software, where the drive path is empty, only the receive-only
// box is reachable from other members.
//
// Confinement is decided on the resolved form of the path: a symbolic link
// inside a box that leads outside the drive path, or into an area the peer
// may not reach, is refused like a missing path (error 3). Operations that
// act on an entry itself (delete, rename, existence, type, link target,
// placing an alias) resolve only the folder that holds the entry, so that
// such a link can still be seen and removed; the others follow it.
class TQAccessRules
{
public:
    enum class Operation {
        List,       // folder listing (3)
        Read,       // get (1), copy list (5), search (11), property (4), lock (16), alias source (12)
        Write,      // put (2)
        Create,     // create (6)
        Probe,      // check existence (7), file type (10)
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

    struct Result
    {
        quint8 error = 0;       // 0 allowed; otherwise the code to answer (3)
        bool hidden = false;    // refused, but inside the drive (a listing answers empty)
        bool driveTop = false;  // the path is the top of the drive path itself
        QString fullPath;       // the path the handler acts on (not resolved)
        bool allowed() const { return error == 0; }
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
    static Context contextFor(const QString &fromIP);
};
