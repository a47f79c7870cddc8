// The add-in's own initialiser: registry and host binding, under its name.
#include "pontix/pontix.h"

PONTIX_ADDIN("Pontix Test Addin");
