// The protocol between the client and the meeting server, in both directions: client commands
// formatted (client) and split and read (server), server commands read (client) and written
// (server), and the link rules without a socket. Pure functions; no I/O.
#pragma once

#include "client/session/protocol/client_command_reader.h"
#include "client/session/protocol/client_commands.h"
#include "client/session/protocol/link_rules.h"
#include "client/session/protocol/server_commands.h"
