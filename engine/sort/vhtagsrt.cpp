// The tag sort is not built yet: the run ends with message 1402.
#include "engine/sort/vhtagsrt.h"

#include "engine/api/vherrframe.h"

int vh_tag_sort_space_check(SortworkSet*, double*, double, double) { vh_raise_not_built(); }
