#pragma once

#include "platform/CancelFlag.h"
#include "signin/TokenClient.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A token endpoint for tests: answers each post with the next scripted
// reply and keeps what was posted. `exitDuringPost` plays the program's
// exit while a post waits: the flag is raised and the post ends unanswered.
class ScriptedTokenClient : public TokenClient {
 public:
  struct Reply {
    int result;  // 0, or the OAuthTokenSource code of a failed post
    int status;
    std::string body;
  };
  struct Post {
    std::string url;
    std::string form;
    const CancelFlag* cancel;
  };

  int post(const std::string& url, const std::string& form, int& status, std::string& body,
           const CancelFlag* cancel) override {
    posts.push_back({url, form, cancel});
    if (duringPost) duringPost();
    if (exitDuringPost != nullptr) {
      exitDuringPost->raise(CancelFlag::Exit);
      return 21;
    }
    if (replies.empty()) return 21;
    Reply reply = replies.front();
    replies.pop_front();
    status = reply.status;
    body = reply.body;
    return reply.result;
  }

  std::deque<Reply> replies;
  CancelFlag* exitDuringPost = nullptr;
  // Runs while a post waits (another thread's doing, in the program).
  std::function<void()> duringPost;
  std::vector<Post> posts;
};
