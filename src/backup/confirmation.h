#pragma once
// One-time confirmation tokens for the three actions that destroy or replace the user's data.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "backup/backup_error.h"
#include "backup/confirmation_state.h"
#include "backup/records.h"

namespace kestrow::backup {

// Issues a new token for the action, replacing its earlier one; other actions are refused.
std::expected<std::string, BackupError> issue_confirmation(ConfirmationState& state, std::string_view action);

// Succeeds once for the action's current token and removes it; every refusal leaves the store as it was.
std::expected<void, BackupError> consume_confirmation(ConfirmationState& state, std::string_view action,
                                                      std::string_view token);

// The dialog's action for a consent that no command consumes: accepting it issues no token.
inline constexpr std::string_view kConsentOnlyAction = "delete_all_data";

// The answer of the native confirmation dialog: true only for the affirmative button, an error when
// the dialog could not be shown or its answer never arrived.
struct DialogAnswerFailed {};
std::expected<ConfirmationOutcome, BackupError> confirmation_from_dialog(
    ConfirmationState& state, std::string_view action,
    std::expected<bool, DialogAnswerFailed> affirmative_pressed);

// SipHash-1-3 with 64-bit output.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message);
// 16 lower-case hexadecimal digits, most significant first.
std::string format_token(std::uint64_t value);

}  // namespace kestrow::backup
