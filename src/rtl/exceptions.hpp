#pragma once
// The exception classes of the component library and the toolkit's loader.
// Each reports its own declared name; the tree mirrors the library's:
//   Exception > EStreamError > EFilerError > EReadError
//                                          > EClassNotFound
//   Exception > EComponentError
//   Exception > eerror > emse
#include "rtl/exception.hpp"

class EStreamError : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EStreamError"; }
};

class EFilerError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  const char* classname() const override { return "EFilerError"; }
};

class EReadError : public EFilerError {
 public:
  using EFilerError::EFilerError;
  const char* classname() const override { return "EReadError"; }
};

class EClassNotFound : public EFilerError {
 public:
  using EFilerError::EFilerError;
  const char* classname() const override { return "EClassNotFound"; }
};

class EComponentError : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "EComponentError"; }
};

class eerror : public Exception {
 public:
  using Exception::Exception;
  const char* classname() const override { return "eerror"; }
};

class emse : public eerror {
 public:
  using eerror::eerror;
  const char* classname() const override { return "emse"; }
};
