#pragma once
// The project's exception classes. Every class that is documented to raise derives from
// ETralvineException, so a caller that swallows "every error" catches exactly this base.
#include <stdexcept>
#include <string>

class ETralvineException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that exists but cannot be opened, read, created or written.
class EInOutError : public ETralvineException {
public:
    EInOutError(std::string path, std::string reason, int errorCode)
        : ETralvineException(path + ": " + reason), path_(std::move(path)),
          reason_(std::move(reason)), errorCode_(errorCode) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    int errorCode() const { return errorCode_; } // errno of the failed call
private:
    std::string path_;
    std::string reason_;
    int errorCode_;
};

// A text that is not a number of the kind asked for.
class EConvertError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

// An index outside a list.
class EListError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};
