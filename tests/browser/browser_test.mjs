// Opens the tools' pages in one headless Chromium and checks them (see
// scripts/browser-test.sh). Arguments: the tools folder (playwright-core,
// and the screenshots with HDFE_SCREENSHOTS=1), the build folder, then the
// pages in groups, each led by its kind: --reports PAGE.html ...
// (hdfe-report), --stopped PAGE.html ... (hdfe-report of a run that stops),
// --studies NAME=PAGE.html ... (hdfe-study), --searches NAME=PAGE.html ...
// (hdfe-optimize), --lineups NAME=PAGE.html ... (hdfe-report's line-ups),
// --what-if FOLDER=PAGE.html ... (hdfe-report's what-if pages, checked
// against the build folder's hdfe-study). One browser serves every page:
// starting one costs about a second.
import { failures, launchBrowser } from './browser_pages.mjs';
import { checkLineupPages } from './lineup_pages.mjs';
import { checkReportPages, checkStoppedPages } from './report_pages.mjs';
import { checkSearchPages } from './search_pages.mjs';
import { checkStudyPages } from './study_pages.mjs';
import { checkWhatIfPages } from './whatif_pages.mjs';

const [tools, build, ...rest] = process.argv.slice(2);
const groups = { '--reports': [], '--stopped': [], '--studies': [], '--searches': [], '--lineups': [],
  '--what-if': [] };
let group = null;
for (const argument of rest) {
  if (argument in groups) group = groups[argument];
  else if (group) group.push(argument);
  else {
    console.error(`browser_test.mjs: '${argument}' comes before --reports, --stopped, --studies, --searches, --lineups or --what-if`);
    process.exit(2);
  }
}

const browser = await launchBrowser(tools);
const { fail, finish } = failures();
await checkReportPages(browser, fail, tools, groups['--reports']);
await checkStoppedPages(browser, fail, tools, groups['--stopped']);
await checkStudyPages(browser, fail, tools, groups['--studies']);
await checkSearchPages(browser, fail, tools, groups['--searches']);
await checkLineupPages(browser, fail, tools, groups['--lineups']);
await checkWhatIfPages(browser, fail, tools, groups['--what-if'], build);
await browser.close();
finish();
