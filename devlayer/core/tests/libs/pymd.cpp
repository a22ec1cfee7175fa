// Test client module "pymd".
#define CLIENT_ID "pymd"
#define CLIENT_ALL
#include "../client_lib.h"
