// The switching commands the mailslot thread executes, each answered on the
// receiver by its row's rule.
#pragma once
#include "icrsvc/routing_protocol.h"

#include <string>

struct RoutingContext;

// "Unknown<n>" (at most 9 characters) for an opcode outside the table.
std::string OpcodeName(std::int32_t opcode);
void ExecuteCommand(RoutingContext& ctx, const routing::RoutingCommand& cmd);

// The failure a command gets whose board lies outside 0 to 30.
constexpr std::int32_t kBoardOutOfRange = -1;
// The failure a command gets when it raised an exception.
constexpr std::int32_t kCommandException = -2;
