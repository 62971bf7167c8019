#pragma once

#include <QtGlobal>

namespace TQFileWrite {

// Writes all of bytes at offset through fd (pwrite, the descriptor's
// position untouched); false when the file does not take them.
//
// Writers into one file take turns here rather than in the kernel: the
// file system holds the file's lock for the whole of a buffered write, and
// the threads waiting for it there spin on their CPUs while the holder
// copies megabytes. A writer waiting here sleeps. Files are told apart by
// device and inode, so each piece may come through a descriptor of its own.
// Such a write (from 256 KiB) reserves its blocks first (fallocate, the
// file's size kept): nothing but the bytes written becomes the file's
// content, also when the write fails. (1 GiB in pieces of 4 MiB from 8
// threads on ext4, page cache: 1.2-4.2 s CPU all at once, 0.23-0.52 taking
// turns, 0.16-0.18 taking turns with the blocks reserved.)
bool writeAt(int fd, const char *bytes, qsizetype length, quint64 offset);

} // namespace TQFileWrite
