// A library the dynamic-library tests load by its Windows module name.
extern "C" int gc_answer() { return 42; }
