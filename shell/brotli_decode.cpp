/*
 * Decodes a whole Brotli stream into a string in one call. It feeds all the input to the library's
 * streaming decoder at once and grows a single output buffer until the decoder reports the end of
 * the stream. An error, truncation or bytes left after the end each become a failure message.
 */
#include "brotli_decode.h"

#include <algorithm>
#include <memory>

#include <brotli/decode.h>

namespace quorvane {

Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
    // The decoder is destroyed on every return path, including the failures below.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return fail("brotli: out of memory");

    // Start with the compressed size and double: pages compress about 3:1,
    // so this takes a few rounds without guessing a ratio.
    std::string out(std::max<std::size_t>(compressed.size(), 64), '\0');
    std::size_t produced = 0;
    const std::uint8_t* next_in = compressed.data();
    std::size_t avail_in = compressed.size();
    for (;;) {
        // The output pointer is taken afresh each round because the resize below may move the
        // buffer.
        auto* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + produced;
        std::size_t avail_out = out.size() - produced;
        const auto status =
            BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // The bytes written so far are whatever part of the buffer the decoder did not leave free.
        produced = out.size() - avail_out;
        switch (status) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // The stream ended but input remains, so trailing bytes are refused rather than
                // ignored.
                if (avail_in != 0) return fail("brotli: data after the end of the stream");
                out.resize(produced);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                // Doubling keeps the bytes already produced. For example, 300 compressed bytes
                // give buffers of 300, 600, then 1200.
                out.resize(out.size() * 2);
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                // All the input was handed over at once, so a request for more input means the
                // stream stops early.
                return fail("brotli: truncated stream");
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return fail(std::string("brotli: ") +
                            BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
        }
    }
}

}  // namespace quorvane
