(function () {
  'use strict';
  // The desktop bridge goes here.
})();
