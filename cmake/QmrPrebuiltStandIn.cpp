// The one source of a library that stands for an archive built elsewhere
// (QMR_PREBUILT_TREE): it compiles to nothing.
