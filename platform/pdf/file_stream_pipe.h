#pragma once
// A stream of the file read, piped through qpdf with nothing raised on the
// way crossing qpdf's own pipelines. When a pipeline after its decryption
// raises from finish(), qpdf finishes the decryption a second time, and an
// AES stage then runs on the cipher it has already let go (a crash).

#include <qpdf/Constants.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdf::detail {

// As QPDFObjectHandle::pipeStreamData(into, decoded, 0, level, true), but
// the first exception raised in `into` stops what `into` is given and is
// raised again once qpdf has returned; qpdf reads the rest and drops it.
// So only for data whose cost is bounded before `into`: the raw data, or
// filters whose output the budget has already bounded. False when qpdf
// does not pipe the data.
bool PipeFileStream(QPDFObjectHandle stream, Pipeline* into, bool* decoded, qpdf_stream_decode_level_e level);

}  // namespace pdf::detail
