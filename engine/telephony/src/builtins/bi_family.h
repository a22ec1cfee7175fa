// Bodies of the generic family members; each takes its resource type from
// the running builtin's name (cur_family_type).
#pragma once

void bi_fam_use();
void bi_fam_use_nowait();
void bi_fam_use_next();
void bi_fam_use_next_tech();
void bi_fam_unuse();
void bi_fam_close();
void bi_orvel_unuse_all();

void bi_fam_get_index();
void bi_fam_get_tech();
void bi_fam_get_tech_index();
void bi_fam_get_state();
void bi_fam_get_owner_task();
void bi_fam_get_count();

void bi_fam_get_bool();
void bi_fam_get_int();
void bi_fam_get_string();
void bi_fam_get_bin();
void bi_fam_set_bool();
void bi_fam_set_int();
void bi_fam_set_string();
void bi_fam_set_bin();

void bi_fam_reset();
void bi_fam_abort();
void bi_fam_listen_to();
void bi_fam_unlisten();
void bi_fam_wait();
void bi_fam_enable_async();
void bi_fam_disable_async();
void bi_fam_wait_state_change();
