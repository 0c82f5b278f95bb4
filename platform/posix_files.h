// Inside the platform layer: what a side that takes its files from
// posix_files.cpp (Linux, the web) adds to them.
#ifndef HUDDLEWICK_PLATFORM_POSIX_FILES_H
#define HUDDLEWICK_PLATFORM_POSIX_FILES_H

#include <string>

// Called once a replaced file and its folder `dir` have been flushed. On
// Linux the flush made the save durable and nothing is left to do; the web
// side's folder lives in memory and is copied to the browser's storage here.
void bb_posix_FolderSaved(const std::string& dir);

#endif
