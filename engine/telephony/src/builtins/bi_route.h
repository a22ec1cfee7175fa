// Registration of the technology builtins (bi_route_tech.cpp), called by
// RegisterRouteBuiltins.
#pragma once

void register_tech_builtins();
