"""What the Python tests of the service share: one GET as a client makes it."""
import urllib.error
import urllib.request


def fetch(url):
    """Status and body bytes of a GET; status 0 when nothing listens there (yet)."""
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()
    except urllib.error.URLError:
        return 0, b""
