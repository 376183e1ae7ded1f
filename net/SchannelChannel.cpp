// The retrieval time-out of CERT_CHAIN_PARA is one of its extra fields.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include "SchannelChannel.h"

#include "ChainStatus.h"
#include "QorSocket.h"

#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const unsigned long CONTEXT_FLAGS = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                    ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                    ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                    ISC_REQ_MANUAL_CRED_VALIDATION;

std::wstring widen(const char* text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(length > 0 ? length : 1, L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
  wide.resize(std::wcslen(wide.c_str()));
  return wide;
}

static_assert(ChainStatus::IS_REVOKED == CERT_TRUST_IS_REVOKED, "revoked bit");
static_assert(ChainStatus::REVOCATION_STATUS_UNKNOWN == CERT_TRUST_REVOCATION_STATUS_UNKNOWN,
              "unknown bit");
static_assert(ChainStatus::IS_OFFLINE_REVOCATION == CERT_TRUST_IS_OFFLINE_REVOCATION,
              "offline bit");

#ifndef SECURITY_FLAG_IGNORE_REVOCATION
#define SECURITY_FLAG_IGNORE_REVOCATION 0x00000080  // wininet.h
#endif

// The longest wait for the revocation servers (Windows' own default).
const DWORD MAX_REVOCATION_WAIT = 15000;

// One chain built with revocation checking on a thread of its own: Wine's
// CRL retrieval ignores the retrieval time-out, and a revocation server that
// accepts and never answers would hold the send for good. Whoever of the
// two sides lets go last frees it.
struct RevocationJob {
  PCCERT_CONTEXT certificate;
  CERT_CHAIN_PARA para;  // its usage points into the job, which outlives the wait
  char serverAuth[sizeof szOID_PKIX_KP_SERVER_AUTH];
  LPSTR usages[1];
  PCCERT_CHAIN_CONTEXT chain;
  LONG owners;
};

void release(RevocationJob* job) {
  if (InterlockedDecrement(&job->owners) != 0) return;
  if (job->chain != nullptr) CertFreeCertificateChain(job->chain);
  CertFreeCertificateContext(job->certificate);
  delete job;
}

DWORD WINAPI buildCheckedChain(void* parameter) {
  RevocationJob* job = static_cast<RevocationJob*>(parameter);
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (CertGetCertificateChain(nullptr, job->certificate, nullptr, job->certificate->hCertStore,
                              &job->para,
                              CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT |
                                  CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT,
                              nullptr, &chain))
    job->chain = chain;
  release(job);
  return 0;
}

// The chain with revocation checked within `wait` milliseconds, or null
// when that did not end in time (or no thread could be started).
PCCERT_CHAIN_CONTEXT checkedChain(PCCERT_CONTEXT certificate, DWORD wait) {
  RevocationJob* job = new RevocationJob();
  job->certificate = CertDuplicateCertificateContext(certificate);
  std::memcpy(job->serverAuth, szOID_PKIX_KP_SERVER_AUTH, sizeof job->serverAuth);
  job->usages[0] = job->serverAuth;
  std::memset(&job->para, 0, sizeof job->para);
  job->para.cbSize = sizeof job->para;
  job->para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  job->para.RequestedUsage.Usage.cUsageIdentifier = 1;
  job->para.RequestedUsage.Usage.rgpszUsageIdentifier = job->usages;
  job->para.dwUrlRetrievalTimeout = wait;
  job->chain = nullptr;
  job->owners = 2;
  HANDLE thread = CreateThread(nullptr, 0, buildCheckedChain, job, 0, nullptr);
  if (thread == nullptr) {
    job->owners = 1;
    release(job);
    return nullptr;
  }
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (WaitForSingleObject(thread, wait) == WAIT_OBJECT_0) {
    chain = job->chain;
    job->chain = nullptr;
  }
  CloseHandle(thread);
  release(job);
  return chain;
}

}  // namespace

SchannelChannel::SchannelChannel(SmtpSocketChannel& socket)
    : socket(socket),
      haveCredentials(false),
      haveContext(false),
      ready(false),
      broken(false),
      refused(false),
      revocationUnknown(false),
      plainOffset(0) {
  std::memset(&credentials, 0, sizeof credentials);
  std::memset(&context, 0, sizeof context);
  std::memset(&sizes, 0, sizeof sizes);
}

SchannelChannel::~SchannelChannel() {
  if (haveContext) DeleteSecurityContext(&context);
  if (haveCredentials) FreeCredentialsHandle(&credentials);
}

bool SchannelChannel::established() const { return ready && !broken; }

bool SchannelChannel::revocationUnchecked() const { return revocationUnknown; }

int SchannelChannel::failureCode() const { return broken ? int(QorSocket::ERR_TLS) : 0; }

int SchannelChannel::wireFault() const { return refused ? 0 : socket.wireFault(); }

void SchannelChannel::fail() {
  broken = true;
  ready = false;
}

bool SchannelChannel::receiveRaw() {
  unsigned char* space = incoming.space();
  int count = socket.receive(space, incoming.spaceSize());
  if (count <= 0) return false;
  incoming.filled(count);
  return true;
}

bool SchannelChannel::sendRaw(const void* data, unsigned long length) {
  return socket.send(static_cast<const unsigned char*>(data), static_cast<int>(length));
}

bool SchannelChannel::sendToken(SecBuffer& token) {
  bool sent = true;
  if (token.pvBuffer != nullptr) {
    if (token.cbBuffer > 0) sent = sendRaw(token.pvBuffer, token.cbBuffer);
    FreeContextBuffer(token.pvBuffer);
    token.pvBuffer = nullptr;
  }
  return sent;
}

void SchannelChannel::handshake(const char* hostName) {
  host = hostName;
  SCHANNEL_CRED settings;
  std::memset(&settings, 0, sizeof settings);
  settings.dwVersion = SCHANNEL_CRED_VERSION;
  // The protocol versions and ciphers stay the system's choice. The
  // certificate is always checked here: Schannel's own check is absent on
  // some systems (Wine accepts any certificate for any name).
  settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  TimeStamp expiry;
  if (AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND,
                                nullptr, &settings, nullptr, nullptr, &credentials,
                                &expiry) != SEC_E_OK) {
    fail();
    throw int(QorSocket::ERR_TLS);
  }
  haveCredentials = true;

  unsigned long attributes = 0;
  SecBuffer outToken = {0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc outDescription = {SECBUFFER_VERSION, 1, &outToken};
  SECURITY_STATUS status =
      InitializeSecurityContextA(&credentials, nullptr, &host[0], CONTEXT_FLAGS, 0, 0, nullptr, 0,
                                 &context, &outDescription, &attributes, &expiry);
  if (status != SEC_I_CONTINUE_NEEDED) {
    if (outToken.pvBuffer != nullptr) FreeContextBuffer(outToken.pvBuffer);
    fail();
    throw int(QorSocket::ERR_TLS);
  }
  haveContext = true;
  if (!sendToken(outToken)) {
    fail();
    throw int(QorSocket::ERR_TLS);
  }

  bool needMore = true;
  int retries = 0;
  for (;;) {
    // Whole records only: the rest of a record is awaited here rather
    // than by a round of SEC_E_INCOMPLETE_MESSAGE.
    int whole = incoming.wholeRecordsLength();
    if (whole == TlsRecordBuffer::MALFORMED) {
      fail();
      throw int(QorSocket::ERR_TLS);  // no TLS server (a plain one, say)
    }
    if (needMore || whole == 0) {
      if (!receiveRaw()) {
        fail();
        throw int(QorSocket::ERR_TLS);
      }
      needMore = false;
      continue;
    }
    SecBuffer inBuffers[2] = {{static_cast<unsigned long>(whole), SECBUFFER_TOKEN, incoming.data()},
                              {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDescription = {SECBUFFER_VERSION, 2, inBuffers};
    outToken = {0, SECBUFFER_TOKEN, nullptr};
    status = InitializeSecurityContextA(&credentials, &context, &host[0], CONTEXT_FLAGS, 0, 0,
                                        &inDescription, 0, nullptr, &outDescription, &attributes,
                                        &expiry);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (outToken.pvBuffer != nullptr) FreeContextBuffer(outToken.pvBuffer);
      needMore = true;
      continue;
    }
    if (status == SEC_I_INCOMPLETE_CREDENTIALS && retries++ < 2) {
      // The server asks for a client certificate: we have none, and
      // the same input again goes on without one.
      if (outToken.pvBuffer != nullptr) FreeContextBuffer(outToken.pvBuffer);
      continue;
    }
    // A failing handshake may still have an alert for the server.
    bool sent = sendToken(outToken);
    int extra =
        inBuffers[1].BufferType == SECBUFFER_EXTRA ? static_cast<int>(inBuffers[1].cbBuffer) : 0;
    incoming.consume(whole - std::min(extra, whole));
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
      refused = true;
      fail();
      throw int(QorSocket::ERR_TLS);
    }
    if (!sent) {
      fail();
      throw int(QorSocket::ERR_TLS);
    }
    if (status == SEC_E_OK) break;
    needMore = incoming.size() == 0;
  }

  if (QueryContextAttributesA(&context, SECPKG_ATTR_STREAM_SIZES, &sizes) != SEC_E_OK) {
    fail();
    throw int(QorSocket::ERR_TLS);
  }
  checkCertificate(hostName);
  ready = true;
  // Whatever followed the last handshake message (the greeting, on a
  // connection that is TLS from the first byte) is in `incoming` already.
}

void SchannelChannel::checkCertificate(const char* hostName) {
  PCCERT_CONTEXT certificate = nullptr;
  if (QueryContextAttributesA(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) !=
          SEC_E_OK ||
      certificate == nullptr) {
    fail();
    throw int(QorSocket::ERR_CERTIFICATE);
  }

  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA chainPara;
  std::memset(&chainPara, 0, sizeof chainPara);
  chainPara.cbSize = sizeof chainPara;
  chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
  chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;

  // Revocation is checked for every certificate but the root, within the
  // step's time-out (at most MAX_REVOCATION_WAIT). A chain that took longer
  // is built again without it: a revocation server that does not answer is
  // a soft fail like one that cannot be reached.
  const int timeout = socket.timeoutMilliseconds();
  const DWORD wait = timeout > 0 && static_cast<DWORD>(timeout) < MAX_REVOCATION_WAIT
                         ? timeout
                         : MAX_REVOCATION_WAIT;
  PCCERT_CHAIN_CONTEXT chain = checkedChain(certificate, wait);
  bool unanswered = false;
  if (chain == nullptr) {
    unanswered = true;
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara,
                                 CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL, nullptr, &chain))
      chain = nullptr;
  }
  bool trusted = chain != nullptr;
  if (trusted) {
    // Any error in the chain counts, also one the policy below lets pass
    // (Wine reports an unknown issuer only as a partial chain).
    switch (ChainStatus::judge(chain->TrustStatus.dwErrorStatus)) {
      case ChainStatus::TRUSTED: break;
      case ChainStatus::TRUSTED_REVOCATION_UNKNOWN: unanswered = true; break;
      case ChainStatus::REJECTED: trusted = false; break;
    }
  }
  if (trusted) {
    std::wstring wideHost = widen(hostName);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA sslPara;
    std::memset(&sslPara, 0, sizeof sslPara);
    sslPara.cbSize = sizeof sslPara;
    sslPara.dwAuthType = AUTHTYPE_SERVER;
    // Revocation was judged above; Wine's policy fails a chain whose
    // revocation is unknown whatever the policy flags say.
    sslPara.fdwChecks = SECURITY_FLAG_IGNORE_REVOCATION;
    sslPara.pwszServerName = &wideHost[0];
    CERT_CHAIN_POLICY_PARA policyPara;
    std::memset(&policyPara, 0, sizeof policyPara);
    policyPara.cbSize = sizeof policyPara;
    policyPara.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
    policyPara.pvExtraPolicyPara = &sslPara;
    CERT_CHAIN_POLICY_STATUS policyStatus;
    std::memset(&policyStatus, 0, sizeof policyStatus);
    policyStatus.cbSize = sizeof policyStatus;
    trusted = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policyPara,
                                               &policyStatus) != FALSE &&
              policyStatus.dwError == 0;
  }
  if (chain != nullptr) CertFreeCertificateChain(chain);
  CertFreeCertificateContext(certificate);
  if (!trusted) {
    fail();
    throw int(QorSocket::ERR_CERTIFICATE);
  }
  revocationUnknown = unanswered;
}

int SchannelChannel::receive(unsigned char* buffer, int size) {
  while (plainOffset >= plain.size()) {
    if (!ready) return -1;
    plain.clear();
    plainOffset = 0;
    int length = incoming.firstRecordLength();
    if (length == TlsRecordBuffer::MALFORMED) {
      fail();
      return -1;
    }
    if (length == TlsRecordBuffer::INCOMPLETE) {
      if (!receiveRaw()) {
        // A peer that goes in the middle of a record broke the TLS
        // connection; one that is silent or gone between records is
        // an unanswered step like on a plain connection.
        if (incoming.size() > 0) fail();
        return -1;
      }
      continue;
    }
    if (!decryptOne()) return -1;
  }
  int count = static_cast<int>(std::min(plain.size() - plainOffset, static_cast<size_t>(size)));
  std::memcpy(buffer, plain.data() + plainOffset, count);
  plainOffset += count;
  return count;
}

// Decrypts the first record of `incoming` into `plain`.
bool SchannelChannel::decryptOne() {
  int length = incoming.firstRecordLength();
  SecBuffer buffers[4] = {{static_cast<unsigned long>(length), SECBUFFER_DATA, incoming.data()},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc description = {SECBUFFER_VERSION, 4, buffers};
  SECURITY_STATUS status = DecryptMessage(&context, &description, 0, nullptr);
  if (status == SEC_E_INCOMPLETE_MESSAGE) {
    fail();  // a whole record said to be incomplete: not a record we understand
    return false;
  }
  if (status == SEC_I_CONTEXT_EXPIRED) {
    // close_notify: the server ended TLS; nothing more comes.
    incoming.consume(length);
    ready = false;
    return false;
  }
  if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) {
    fail();
    return false;
  }
  const unsigned char* extra = nullptr;
  unsigned long extraLength = 0;
  for (SecBuffer& b : buffers) {
    if (b.BufferType == SECBUFFER_DATA && b.pvBuffer != nullptr && b.cbBuffer > 0)
      plain.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
    else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0) {
      extra = static_cast<const unsigned char*>(b.pvBuffer);
      extraLength = b.cbBuffer;
    }
  }
  if (status == SEC_I_RENEGOTIATE) {
    // TLS 1.3 handshake messages after the handshake (a session ticket, a
    // key update): back to InitializeSecurityContext with what is left.
    std::vector<unsigned char> rest;
    if (extra != nullptr) rest.assign(extra, extra + extraLength);
    incoming.consume(length);
    return afterRenegotiate(rest.data(), static_cast<unsigned long>(rest.size()));
  }
  // One record given, so extra bytes are only possible when Schannel saw
  // a shorter record than the header says: keep them.
  incoming.consume(length - static_cast<int>(std::min<unsigned long>(extraLength, length)));
  return true;
}

bool SchannelChannel::afterRenegotiate(const unsigned char* extra, unsigned long extraLength) {
  std::vector<unsigned char> input(extra, extra + extraLength);
  SecBuffer inBuffers[2] = {{extraLength, SECBUFFER_TOKEN, input.empty() ? nullptr : input.data()},
                            {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc inDescription = {SECBUFFER_VERSION, 2, inBuffers};
  SecBuffer outToken = {0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc outDescription = {SECBUFFER_VERSION, 1, &outToken};
  unsigned long attributes = 0;
  TimeStamp expiry;
  SECURITY_STATUS status =
      InitializeSecurityContextA(&credentials, &context, &host[0], CONTEXT_FLAGS, 0, 0,
                                 &inDescription, 0, nullptr, &outDescription, &attributes, &expiry);
  if (!sendToken(outToken) || (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED)) {
    fail();
    return false;
  }
  if (inBuffers[1].BufferType == SECBUFFER_EXTRA && inBuffers[1].cbBuffer > 0)
    incoming.putBack(input.data() + input.size() - inBuffers[1].cbBuffer, inBuffers[1].cbBuffer);
  return true;
}

bool SchannelChannel::send(const unsigned char* data, int length) {
  if (!ready) return false;
  int maximum = static_cast<int>(sizes.cbMaximumMessage);
  for (int done = 0; done < length || (length == 0 && done == 0);) {
    int piece = TlsRecordBuffer::nextPieceSize(length - done, maximum);
    if (piece == 0) return true;
    outgoing.resize(sizes.cbHeader + piece + sizes.cbTrailer);
    char* record = &outgoing[0];
    std::memcpy(record + sizes.cbHeader, data + done, piece);
    SecBuffer buffers[4] = {
        {sizes.cbHeader, SECBUFFER_STREAM_HEADER, record},
        {static_cast<unsigned long>(piece), SECBUFFER_DATA, record + sizes.cbHeader},
        {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record + sizes.cbHeader + piece},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc description = {SECBUFFER_VERSION, 4, buffers};
    if (EncryptMessage(&context, 0, &description, 0) != SEC_E_OK) {
      fail();
      return false;
    }
    // The trailer may come out shorter than the stream sizes said. A
    // record that did not get out whole leaves the peer in the middle of
    // it: TLS is broken.
    if (!sendRaw(record, buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer)) {
      fail();
      return false;
    }
    done += piece;
  }
  return true;
}

void SchannelChannel::shutdown() {
  if (!haveContext || broken) return;
  ready = false;
  DWORD type = SCHANNEL_SHUTDOWN;
  SecBuffer control = {sizeof type, SECBUFFER_TOKEN, &type};
  SecBufferDesc controlDescription = {SECBUFFER_VERSION, 1, &control};
  if (ApplyControlToken(&context, &controlDescription) != SEC_E_OK) return;
  SecBuffer outToken = {0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc outDescription = {SECBUFFER_VERSION, 1, &outToken};
  unsigned long attributes = 0;
  TimeStamp expiry;
  InitializeSecurityContextA(&credentials, &context, &host[0], CONTEXT_FLAGS, 0, 0, nullptr, 0,
                             nullptr, &outDescription, &attributes, &expiry);
  sendToken(outToken);
}
