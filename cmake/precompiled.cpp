// The one source of the targets that make the build's shared precompiled
// headers (cmake/QelPrecompiled.cmake): the headers are all they compile.
