// The allowed invocation states of every export and internal entry ({minimum, maximum}).
#pragma once

#include "engine/api/vhcall.h"

namespace call_states {

inline constexpr StatePair varn_build_message{0, 0};
inline constexpr StatePair tlv_new_invocation_internal{0, 0};
inline constexpr StatePair varn_define_application{0, 1};
inline constexpr StatePair varn_load_application{0, 1};
inline constexpr StatePair varn_define_sequence{0, 1};
inline constexpr StatePair varn_setup{0, 1};
inline constexpr StatePair tlv_preparsed_setup_internal{1, 1};
inline constexpr StatePair varn_get_highest_severity{0, 7};
inline constexpr StatePair tlv_print_copyright_internal{0, 7};
inline constexpr StatePair varn_end{1, 7};
// varn_add_* keys, sources and directories, varn_set_* sources, targets, values and sizes, and
// every other tlv_* query or setter.
inline constexpr StatePair definition_setters{2, 2};
inline constexpr StatePair varn_run{2, 3};
inline constexpr StatePair varn_run_as_command{2, 3};
inline constexpr StatePair varn_run_internal{2, 3};
inline constexpr StatePair varn_prepare_internal{2, 3};
inline constexpr StatePair varn_select_join_side{2, 7};
inline constexpr StatePair varn_statistic{2, 7};
inline constexpr StatePair varn_verify_application_type{2, 7};
inline constexpr StatePair varn_probe_internal{4, 4};
inline constexpr StatePair varn_release_record{5, 5};
inline constexpr StatePair varn_release_end{5, 5};
inline constexpr StatePair varn_statistic_internal{5, 7};
inline constexpr StatePair varn_return_record{6, 6};
inline constexpr StatePair varn_return_record_set_internal{6, 6};
inline constexpr StatePair metadata_stream{0, 1};
inline constexpr StatePair external_metadata_call{2, 2};

}  // namespace call_states
