// svccfg's switches: "-name", "/name" or "--name" in any letter case, each
// matched as a whole argument. When several are given the first of the
// table wins; none shows the panel.
#pragma once
#include <string>
#include <vector>

enum class SvcAction { Panel, Install, Remove, Start, Stop, Status, Level, RunService };

SvcAction ParseSvcCommandLine(const std::vector<std::string>& args);
// The switch that runs the program as the service.
constexpr char kRunServiceSwitch[] = "--runservice";
