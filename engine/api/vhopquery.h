// Questions to the operator at the controlling terminal (the dialogue is vhquery).
#pragma once

#include "engine/api/vhquery.h"
