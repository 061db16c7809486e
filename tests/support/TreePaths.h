#pragma once

// The source and build folders of this tree, for tests that read checked-in data or keep
// what they saw beside the build. Compiled into one object only, so that no other object's
// compile command names the tree's folders and a compiler cache serves a clone elsewhere.
// Any thread.
namespace qmrtest
{
const char* sourceDir();
const char* binaryDir();

// A file of the source or the build tree named relative to that tree (as the build's
// qmr_tree_path definitions name it), valid for the rest of the program.
const char* inSourceTree (const char* relative);
const char* inBuildTree (const char* relative);
} // namespace qmrtest
