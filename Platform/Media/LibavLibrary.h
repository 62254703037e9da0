// The libav functions the movie reader and writer call, resolved from the
// shared libraries at the first movie opened or written instead of at
// start: the codec libraries and everything they pull in cost the editor
// a tenth of a second before main() otherwise, for documents without
// movies. A machine without them reads and writes no movies, with an
// error that says so.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <array>

namespace platform::av {

// The libraries, in the order they are opened (each one's dependencies
// first).
enum class Library { Util, Resample, Scale, Codec, Format, Count };

// Every libav function called, with the library that exports it.
#define ANIMORA_LIBAV_FUNCTIONS(X)                                                                                    \
    X(Util, av_channel_layout_compare)                                                                                 \
    X(Util, av_channel_layout_copy)                                                                                    \
    X(Util, av_channel_layout_default)                                                                                 \
    X(Util, av_channel_layout_uninit)                                                                                  \
    X(Util, av_compare_ts)                                                                                             \
    X(Util, av_d2q)                                                                                                    \
    X(Util, av_dict_free)                                                                                              \
    X(Util, av_dict_get)                                                                                               \
    X(Util, av_dict_set)                                                                                               \
    X(Util, av_display_rotation_get)                                                                                   \
    X(Util, av_frame_alloc)                                                                                            \
    X(Util, av_frame_free)                                                                                             \
    X(Util, av_frame_get_buffer)                                                                                       \
    X(Util, av_frame_make_writable)                                                                                    \
    X(Util, av_frame_move_ref)                                                                                         \
    X(Util, av_frame_unref)                                                                                            \
    X(Util, av_free)                                                                                                   \
    X(Util, av_freep)                                                                                                  \
    X(Util, av_get_pix_fmt_name)                                                                                       \
    X(Util, av_log_set_level)                                                                                          \
    X(Util, av_malloc)                                                                                                 \
    X(Util, av_pix_fmt_desc_get)                                                                                       \
    X(Util, av_rescale)                                                                                                \
    X(Util, av_strerror)                                                                                               \
    X(Resample, swr_alloc_set_opts2)                                                                                   \
    X(Resample, swr_convert)                                                                                           \
    X(Resample, swr_free)                                                                                              \
    X(Resample, swr_get_out_samples)                                                                                   \
    X(Resample, swr_init)                                                                                              \
    X(Scale, sws_freeContext)                                                                                          \
    X(Scale, sws_getCachedContext)                                                                                     \
    X(Scale, sws_scale)                                                                                                \
    X(Codec, av_packet_alloc)                                                                                          \
    X(Codec, av_packet_free)                                                                                           \
    X(Codec, av_packet_move_ref)                                                                                       \
    X(Codec, av_packet_rescale_ts)                                                                                     \
    X(Codec, avcodec_alloc_context3)                                                                                   \
    X(Codec, avcodec_find_decoder)                                                                                     \
    X(Codec, avcodec_find_encoder)                                                                                     \
    X(Codec, avcodec_find_encoder_by_name)                                                                             \
    X(Codec, avcodec_flush_buffers)                                                                                    \
    X(Codec, avcodec_free_context)                                                                                     \
    X(Codec, avcodec_get_name)                                                                                         \
    X(Codec, avcodec_open2)                                                                                            \
    X(Codec, avcodec_parameters_copy)                                                                                  \
    X(Codec, avcodec_parameters_from_context)                                                                          \
    X(Codec, avcodec_parameters_to_context)                                                                            \
    X(Codec, avcodec_receive_frame)                                                                                    \
    X(Codec, avcodec_receive_packet)                                                                                   \
    X(Codec, avcodec_send_frame)                                                                                       \
    X(Codec, avcodec_send_packet)                                                                                      \
    X(Format, av_find_best_stream)                                                                                     \
    X(Format, av_find_input_format)                                                                                    \
    X(Format, av_guess_frame_rate)                                                                                     \
    X(Format, av_guess_sample_aspect_ratio)                                                                            \
    X(Format, av_interleaved_write_frame)                                                                              \
    X(Format, av_probe_input_buffer2)                                                                                  \
    X(Format, av_read_frame)                                                                                           \
    X(Format, av_seek_frame)                                                                                           \
    X(Format, av_stream_get_side_data)                                                                                 \
    X(Format, av_write_trailer)                                                                                        \
    X(Format, avformat_alloc_context)                                                                                  \
    X(Format, avformat_alloc_output_context2)                                                                          \
    X(Format, avformat_close_input)                                                                                    \
    X(Format, avformat_find_stream_info)                                                                               \
    X(Format, avformat_free_context)                                                                                   \
    X(Format, avformat_index_get_entry_from_timestamp)                                                                 \
    X(Format, avformat_new_stream)                                                                                     \
    X(Format, avformat_open_input)                                                                                     \
    X(Format, avformat_seek_file)                                                                                      \
    X(Format, avformat_write_header)                                                                                   \
    X(Format, avio_alloc_context)                                                                                      \
    X(Format, avio_closep)                                                                                             \
    X(Format, avio_context_free)                                                                                       \
    X(Format, avio_open)

// One pointer a function, with the function's own prototype.
struct Functions {
#define ANIMORA_LIBAV_MEMBER(lib, name) decltype(&::name) name = nullptr;
    ANIMORA_LIBAV_FUNCTIONS(ANIMORA_LIBAV_MEMBER)
#undef ANIMORA_LIBAV_MEMBER
};

using LibraryFiles = std::array<QString, size_t(Library::Count)>;

// The sonames of the libav this program was compiled against.
LibraryFiles defaultLibraryFiles();

// Opens the given libraries and resolves every function into *out; false
// with *error naming the library that could not be loaded or the function
// it lacks. The libraries stay loaded.
bool resolve(const LibraryFiles& files, Functions* out, QString* error);

// The functions for this process, loaded at the first call (thread-safe);
// null with *error set ("movie support is missing: ...") when they cannot
// be. Every entry point of the reader and writer calls this before any
// libav call.
const Functions* load(QString* error = nullptr);

// The functions, loaded when they are not yet; stops the program when they
// cannot be (callers that can fail call load() first).
const Functions& api();

// The functions when loaded, else null; never loads them.
const Functions* loaded();

// For tests: the next load() opens these files instead (the defaults when
// empty) and forgets the last result. Only while no movie is open.
void setLibraryFilesForTesting(const LibraryFiles& files);

} // namespace platform::av
