// Only the owner of the benchmarks' shared precompiled header
// (bench/CMakeLists.txt); it defines nothing.
