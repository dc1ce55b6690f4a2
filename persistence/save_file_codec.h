// SaveFileCodec: the files of this system in the save-file encoding, each one
// value: the look record (SaveContext), the account record (AccountInfo) and
// the preview picture. Encoding is pure; decoding answers the record or the
// reason the bytes are not one, and never trusts a length it has not checked.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "character/save_context.h"
#include "engine/core/result.h"
#include "engine/media/image.h"
#include "persistence/account_info.h"

class SaveFileCodec {
public:
    static std::vector<std::uint8_t> EncodeSaveContext(const SaveContext& record);
    static engine::Result<SaveContext> DecodeSaveContext(std::span<const std::uint8_t> bytes);

    // The record's user id and account key are the UserID and UserEmail
    // properties, absent while it holds no value.
    static std::vector<std::uint8_t> EncodeAccountInfo(const AccountInfo& record);
    static engine::Result<AccountInfo> DecodeAccountInfo(std::span<const std::uint8_t> bytes);

    // The picture block: the image as PNG in "rawTextureData", plus the
    // sampling settings a new picture has.
    static engine::Result<std::vector<std::uint8_t>> EncodePicture(const engine::Image& image);
    // Only "width", "height" and "rawTextureData" matter; the PNG must agree
    // with the stored size.
    static engine::Result<engine::Image> DecodePicture(std::span<const std::uint8_t> bytes);
};
