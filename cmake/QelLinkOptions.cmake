# Link options that shape how the engine's libraries load.
#
# A shared library's calls and vtable entries naming its own functions are
# bound to them at link time: the dynamic loader then looks up only what a
# library takes from the others. Without it, loading libengine and the device
# layer spent most of the engine's start in symbol lookups, one per virtual
# function of every device class. Data symbols (typeinfo, statics of inline
# functions) stay interposable, so each keeps one instance across libraries.
add_link_options($<$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>:LINKER:-Bsymbolic-functions>)
