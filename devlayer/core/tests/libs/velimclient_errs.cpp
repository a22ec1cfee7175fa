// Test client module "velimclient_errs".
#define CLIENT_ID "velimclient_errs"
#include "../client_lib.h"
