#include <cstdio>
#include <cstdlib>

int main()
{
	int index;

	index = 13;
	std::printf("The value of the index is %d\n", index);
	index = 27;
	std::printf("The value of the index is %d\n", index);
	index = 10;
	std::printf("The value of the index is %d\n", index);

	// The writes are buffered and their results go unchecked, so only
	// here does a lost line show: a caller must not take it for success.
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
		std::perror("tarvel: write error");
		return EXIT_FAILURE;
	}
	return 0;
}
