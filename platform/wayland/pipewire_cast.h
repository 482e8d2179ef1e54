// A screen cast's frames read from PipeWire: the stream a desktop portal (or
// mutter itself) hands over as a node, with the pointer's position as
// metadata. Declares no PipeWire type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

class CxImage;

namespace wayland {

class CastStream {
 public:
  // What the stream has told so far.
  struct Cursor {
    bool known = false;
    Point position;
    std::uint64_t updates = 0;  // cursor positions received, from the start
  };

  virtual ~CastStream() = default;

  // Waits up to timeoutMs for the first whole frame; false when none came
  // or the stream failed.
  virtual bool WaitForFrame(int timeoutMs) = 0;
  // The latest frame's size; 0 x 0 before the first.
  virtual Size FrameSize() = 0;
  // Copies the part of the latest frame under (left, top, image's size) into
  // the 24-bit image; outside the frame is left as it is. False before the
  // first frame or once the stream has failed.
  virtual bool CopyLatest(std::int32_t left, std::int32_t top, CxImage* image) = 0;
  virtual Cursor LatestCursor() = 0;
  // The cursor positions received after the first *seen updates (the last
  // few hundred at most); *seen becomes the number received so far.
  virtual std::vector<Point> CursorsSince(std::uint64_t* seen) = 0;
  // False once the stream or the connection to PipeWire broke.
  virtual bool Alive() = 0;
};

// Connects to PipeWire through fd (taken over; -1: the user's own PipeWire
// daemon) and reads node `node`. Null, with the reason in *error, when
// PipeWire cannot be reached.
std::unique_ptr<CastStream> OpenCastStream(int fd, std::uint32_t node, std::string* error);

}  // namespace wayland
